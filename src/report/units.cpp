/*
 * Turns a "force,length" text into a Units record and scales SI values to it. ParseUnits finds
 * both names in tables of powers of ten and derives the area and pressure names; Scaled does the
 * arithmetic behind the header's conversions.
 */
#include "report/units.h"

#include <array>

namespace truss {

namespace {

struct Named {
  std::string_view name;
  int exponent;
};

constexpr std::array<Named, 3> kForces = {{{"N", 0}, {"kN", 3}, {"MN", 6}}};
constexpr std::array<Named, 3> kLengths = {{{"m", 0}, {"cm", -2}, {"mm", -3}}};
constexpr std::array<Named, 5> kPressures = {
    {{"Pa", 0}, {"kPa", 3}, {"MPa", 6}, {"GPa", 9}, {"TPa", 12}}};

template <std::size_t N>
const Named* Find(const std::array<Named, N>& table, std::string_view name) {
  for (const Named& named : table) {
    if (named.name == name) return &named;
  }
  return nullptr;
}

double PowerOfTen(int exponent) {
  double power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;  // exact up to 10^22
  return power;
}

}  // namespace

// A negative exponent multiplies by a whole power, as 0.001 has no exact double: 0.002 m in mm is
// 0.002 * 1000.
double Units::Scaled(double value, int exponent) {
  return exponent >= 0 ? value / PowerOfTen(exponent) : value * PowerOfTen(-exponent);
}

std::optional<Units> ParseUnits(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const Named* force = Find(kForces, text.substr(0, comma));
  const Named* length = Find(kLengths, text.substr(comma + 1));
  if (force == nullptr || length == nullptr) return std::nullopt;
  Units units;
  units.force = force->name;
  units.forceExponent = force->exponent;
  units.length = length->name;
  units.lengthExponent = length->exponent;
  units.area = units.length + "2";
  units.pressure = units.force + "/" + units.area;
  // kN,mm gives 3 + 6 = 9, named GPa; kN,cm gives 3 + 4 = 7, which no table entry has, so "kN/cm2"
  // stays.
  const int pressureExponent = force->exponent - 2 * length->exponent;
  for (const Named& pressure : kPressures) {
    if (pressure.exponent == pressureExponent) units.pressure = pressure.name;
  }
  return units;
}

}  // namespace truss
