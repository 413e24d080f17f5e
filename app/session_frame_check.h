#pragma once
// A replayed frame against its recorded line: the cloth's positions, and
// what else the picture shows.

#include <string>

#include "app/session_picture.h"
#include "record/session.h"

class ClothWindow;

// False with what differed, in words, when a hash differs from the line's.
// The picture is taken at the recorded size (width x height); a version 1
// line has no picture hash, and only the positions are compared.
bool frameMatches(const ClothWindow& window, const SessionEvent& recorded, int width, int height,
                  TextureFileHashes& textureFiles, std::string& what);
