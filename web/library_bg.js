// Emscripten library functions that SDL2's own JavaScript uses but does not declare, pulled
// in through one empty function the game calls at start-up.
mergeInto(LibraryManager.library, {
  bg_web_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  bg_web_library_deps: function() {},
});
