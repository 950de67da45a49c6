// Emscripten library functions that SDL2's own JavaScript uses but does not declare, pulled
// in through one empty function the game calls at start-up.
mergeInto(LibraryManager.library, {
  bg_web_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  bg_web_library_deps: function() {},
  // Between frames of a still screen the game sleeps on a timer. A touch, a press or a key
  // wakes it at the next display frame rather than when the timer ends: the old timer's turn
  // is dropped (as the browser loop's own pause and resume drop it) and display frames run.
  // Also called by the automation channel, whose commands act at the next frame.
  bg_web_wake__deps: ['$Browser', 'emscripten_set_main_loop_timing'],
  bg_web_wake: function() {
    if (!Browser.mainLoop.func || Browser.mainLoop.method !== 'timeout') return;
    _emscripten_set_main_loop_timing(1, 1);
    Browser.mainLoop.resume();
  },
  bg_web_wake_on_input__deps: ['bg_web_wake'],
  bg_web_wake_on_input: function() {
    const wake = e => {
      if ((e.type === 'pointermove' || e.type === 'mousemove') && !e.buttons) return;
      _bg_web_wake();
    };
    for (const type of ['pointerdown', 'pointermove', 'mousedown', 'mousemove', 'touchstart', 'touchmove', 'keydown', 'wheel']) {
      document.addEventListener(type, wake, { capture: true, passive: true });
    }
  },
});
