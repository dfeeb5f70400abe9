// The fire step written out cell by cell, kept beside the fast one to measure and check it against.
#pragma once

// nextField rows 0 to 197 from fireField and coolingMap, one cell at a time; same result as fireStep.
void fireStepReference();
