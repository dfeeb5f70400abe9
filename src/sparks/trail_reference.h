// The orbit trail written out as it is defined, kept beside the fast one to measure and check it.
#pragma once

// Same result as drawOrbitTrail: every dot takes all four of its lookups, the lobe depth included.
void drawOrbitTrailReference();
