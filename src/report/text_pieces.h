// A long list of items written as text in pieces on several threads, handed on
// in order: the one way the report writers make the text of many nodes and bars.
// Internal to the report layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "base/threads.h"

namespace truss {

// `write(piece, i)` appends the text of item i (0..count-1) to `piece`;
// `take(piece)` is handed the text of the items in order, piece after piece.  A
// list of kLeastTextItems or more (threads.h) is made in pieces of kPiece items
// on several threads, a batch of pieces at a time, each batch handed on once it
// is made; the pieces' memory (room for `itemText` characters an item, so that
// the threads take none) serves batch after batch.  A shorter one is made in one
// piece on the caller's thread: starting the threads would take longer.
template <typename Write, typename Take>
void WriteInPieces(std::size_t count, std::size_t itemText, const Write& write, const Take& take) {
  constexpr std::size_t kPiece = 1024;
  constexpr std::size_t kPiecesAtOnce = 64;
  [[maybe_unused]] const int threads = ThreadsFor(static_cast<long long>(count), kLeastTextItems);
  if (count < kLeastTextItems) {
    std::string piece;
    piece.reserve(itemText * count);
    for (std::size_t i = 0; i < count; ++i) write(piece, i);
    take(piece);
    return;
  }
  // Each piece on a cache line of its own: the threads write their pieces'
  // lengths all the time.
  struct alignas(64) Piece {
    std::string text;
  };
  const std::size_t pieces = (count + kPiece - 1) / kPiece;
  std::vector<Piece> text(std::min(pieces, kPiecesAtOnce));
  for (Piece& piece : text) piece.text.reserve(itemText * kPiece);
  for (std::size_t first = 0; first < pieces; first += kPiecesAtOnce) {
    const std::size_t batch = std::min(kPiecesAtOnce, pieces - first);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic) num_threads(threads)
#endif
    for (std::size_t k = 0; k < batch; ++k) {
      std::string& piece = text[k].text;
      piece.clear();
      const std::size_t begin = (first + k) * kPiece;
      const std::size_t end = std::min(count, begin + kPiece);
      for (std::size_t i = begin; i < end; ++i) write(piece, i);
    }
    for (std::size_t k = 0; k < batch; ++k) take(text[k].text);
  }
}

}  // namespace truss
