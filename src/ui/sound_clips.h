#pragma once
// The game's sound effects, synthesised once at start-up: one clip for every effect name the
// game plays (the pops, bombs and covers of the field, shooting, the level start, stars, goals,
// coins and the two end-of-level jingles).

#include <string_view>

#include "platform/audio/audio.h"

namespace bg {

class SoundClips {
 public:
  // The clip of an effect name, or null for a name with no clip. Clips live for the whole run.
  static const AudioClip* Find(std::string_view name);
};

}  // namespace bg
