// A word for someone who gives the recorder a picture where a cooling map belongs.
#pragma once

#include <string>

// When the file at path starts as a PNG or a PGM picture does, says on standard error that its
// bytes are taken as a cooling map as they stand and that emberflow-image turns a picture into
// one. Any 32000 bytes are a valid map, so the run goes on either way.
void notePictureGivenAsMap(const std::string& path);
