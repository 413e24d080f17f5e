#pragma once
// What a session checks after each frame: the cloth's positions, and
// everything else the picture depends on apart from the rasteriser.

#include <cstdint>
#include <map>
#include <string>

class ClothWindow;

// 64-bit FNV-1a over every particle position of every cloth, in order.
std::uint64_t positionsHash(const ClothWindow& window);

// Content hashes of texture files by path, taken once: a file is hashed
// when it is first asked for, unless the driver has put its hash in first.
using TextureFileHashes = std::map<std::string, std::uint64_t>;

// FNV-1a over the window's size in pixels (as recorded: a render at another
// size still checks the recorded one), the camera (eye, target, up, angles,
// zoom, field of view), the ball, each cloth's texture (its file's content
// hash, or none when the cloth is drawn untextured) and each force panel's
// line (its force and whether it is enabled).
std::uint64_t pictureHash(const ClothWindow& window, int width, int height,
                          TextureFileHashes& files);
// The same inputs in words, for a message saying what a frame showed.
std::string describePicture(const ClothWindow& window, int width, int height,
                            TextureFileHashes& files);
