// The units truss-solve shows its results in: a force unit and a length unit,
// with the pressure unit they make for moduli and stresses.  The structure file
// and the JSON are always in N, m and Pa.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace truss {

struct Units {
  // Each unit is 10^exponent of its SI unit (kN: 3, mm: -3).
  std::string force = "N";
  int forceExponent = 0;
  std::string length = "m";
  int lengthExponent = 0;
  std::string area = "m2";
  // Force over length squared: its SI name where it has one (kN/mm2 is GPa),
  // else the quotient ("kN/cm2").
  std::string pressure = "Pa";

  // A value in N, m, m2 or Pa in these units, rounded once.
  double Force(double newtons) const { return Scaled(newtons, forceExponent); }
  double Length(double metres) const { return Scaled(metres, lengthExponent); }
  double Area(double squareMetres) const { return Scaled(squareMetres, 2 * lengthExponent); }
  double Pressure(double pascals) const {
    return Scaled(pascals, forceExponent - 2 * lengthExponent);
  }
  bool Si() const { return forceExponent == 0 && lengthExponent == 0; }

  // value / 10^exponent, by an exact power of ten.
  static double Scaled(double value, int exponent);
};

// The names --units takes.
inline constexpr std::string_view kForceUnits = "N, kN, MN";
inline constexpr std::string_view kLengthUnits = "m, cm, mm";

// "FORCE,LENGTH" (kN,mm), nothing when either name is not one of the above.
std::optional<Units> ParseUnits(std::string_view text);

}  // namespace truss
