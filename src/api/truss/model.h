// A plane pin-jointed truss to solve: named nodes with their places and supports,
// bars between them with their own properties or the model's defaults, load
// cases and combinations.  Built here or read from a structure file (.kce) or a
// JSON model (.json).  Units are N, m, Pa, kg/m3, 1/K and K throughout.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace truss {

// Every error of the library.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A model that cannot be what it says: where (a member such as "bars[3].E",
// "line 4, column 12" of a JSON text, or empty) and why.
class ModelError : public Error {
 public:
  ModelError(const std::string& where, const std::string& why)
      : Error(where.empty() ? why : where + ": " + why), where_(where), why_(why) {}
  const std::string& Where() const { return where_; }
  const std::string& Why() const { return why_; }

 private:
  std::string where_, why_;
};

// A structure that can move without resistance: the first node and direction
// ("x" or "y") found free to.
class MechanismError : public Error {
 public:
  MechanismError(const std::string& message, std::string node, std::string direction)
      : Error(message), node_(std::move(node)), direction_(std::move(direction)) {}
  const std::string& Node() const { return node_; }
  const std::string& Direction() const { return direction_; }

 private:
  std::string node_, direction_;
};

// The fixed directions of a node.
enum class Fix { None, X, Y, XY };

// A bar's properties; each left out is the model's default.  The name is the
// bar's own, optional.
struct BarProperties {
  std::optional<double> E{}, A{}, density{}, alpha{};
  std::string name{};
};

// The model's defaults for the bars that give none.
struct Defaults {
  std::optional<double> E{}, A{}, density{}, alpha{};
};

class Model;

// One load case of a model, to add loads to in a chain:
// m.AddCase("dead").SelfWeight().Load("C", 0, -10e3).  It stays the case of
// the model it was added to when that model is moved.
class LoadCase {
 public:
  // A force (N) on a node, in x and y.
  LoadCase& Load(const std::string& node, double x, double y);
  // The bars' own weight, rho g A L, half at each end.
  LoadCase& SelfWeight();
  // A bar heated by `change` K (the bar by its number, 1 for the first added).
  LoadCase& Temperature(int bar, double change);
  // A support that settles: a prescribed displacement (m) of a fixed direction;
  // a direction left out keeps its place.
  LoadCase& Settlement(const std::string& node, std::optional<double> x, std::optional<double> y);

 private:
  friend class Model;
  struct Owner;  // the model's inside
  LoadCase(Owner& model, std::size_t index) : model_(&model), index_(index) {}
  Owner* model_;
  std::size_t index_;
};

class Model {
 public:
  Model();
  ~Model();
  Model(const Model& other);
  Model& operator=(const Model& other);
  Model(Model&& other) noexcept;
  Model& operator=(Model&& other) noexcept;

  void SetTitle(const std::string& title);
  void SetDefaults(const Defaults& defaults);
  // The acceleration of gravity for the self weight, m/s2 (9.81 unless set).
  void SetGravity(double gravity);
  void AddNode(const std::string& name, double x, double y, Fix fix = Fix::None);
  // The bar's number: 1 for the first added.
  int AddBar(const std::string& from, const std::string& to, const BarProperties& properties = {});
  LoadCase AddCase(const std::string& name);
  // A combination: the factored sum of the cases named.
  void AddCombination(const std::string& name,
                      const std::vector<std::pair<std::string, double>>& factors);

  // The model as a JSON model's text (what ReadModel reads back).
  std::string ToJson() const;

  struct Impl;

 private:
  friend class LoadCase;
  friend Model ReadModel(const std::string& path);
  friend const Impl& ModelImpl(const Model& model);
  std::unique_ptr<Impl> impl_;
};

// A structure file (a name ending in .kce, in any case) or a JSON model (.json,
// or any other name); ModelError when it cannot be read, with the place.
Model ReadModel(const std::string& path);

}  // namespace truss
