#pragma once
// The ID3v1 genre list with the Winamp extensions (ids 0-147), in id order, as the tags store it.
#include <string>

inline constexpr int ID3_GENRE_COUNT = 148;

// The name of a genre id; empty for an id that names none.
std::string ID3GenreName(int id);
// The id of a genre name (exact match); -1 when none.
int ID3GenreID(const std::string &name);
