// The size of the fire's fields, and so of the cooling image that fire.dat holds: 160 x 200 bytes.
#pragma once

constexpr int FIELD_WIDTH = 160;
constexpr int FIELD_HEIGHT = 200;
constexpr int FIELD_SIZE = FIELD_WIDTH * FIELD_HEIGHT;
