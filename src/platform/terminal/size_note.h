// The note a terminal too small for the picture shows instead.
#pragma once

#include <string>
#include <vector>

constexpr int MIN_COLUMNS = 40, MIN_ROWS = 12;

// The note's lines for a terminal of columns x rows cells: the longest wording whose words,
// wrapped at spaces, fit in the width and the rows; words are never cut. Empty when not even the
// shortest fits.
std::vector<std::string> sizeNote(int columns, int rows);
