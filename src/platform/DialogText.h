#pragma once

#include <optional>
#include <string>

// How numbers look in dialog edits: always the C locale (a decimal point
// whatever the user's locale), so a value typed on one machine reads the same
// on another. Leading and trailing blanks are allowed; anything else around
// the number makes the text unreadable.
namespace DialogText {

// A decimal integer with an optional sign; nullopt for anything else,
// including an empty text and values outside int.
std::optional<int> ParseInt(const std::string& text);

// A decimal number ("1", "-2.5", ".5", "1e3"); nullopt for anything else,
// including an empty text, "nan", "inf", hex floats and values beyond the
// range of `float` when `asFloat` is set (beyond double otherwise).
std::optional<double> ParseNumber(const std::string& text, bool asFloat);

std::string FormatInt(int value);
// "%.*g" with the given number of significant digits, in the C locale
// (6 for float fields, 15 for double fields).
std::string FormatNumber(double value, int significantDigits);

} // namespace DialogText
