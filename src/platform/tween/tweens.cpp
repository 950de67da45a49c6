/*
 * Runs tweens and sequences for one Tweens object from a pool of slots that handles address by
 * index and generation. Each frame Update advances the top-level tweens through Goto, which turns
 * a time on the tween's own clock into a loop, a progress and a written value. A sequence instead
 * walks its sorted entries and calls Goto on its nested tweens, so one path serves playing,
 * rewinding and completing. Killing only marks a slot; it is recycled when the outermost Busy
 * scope closes, and therefore anything that may fire callbacks must run inside such a scope.
 */
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/tween/catmull_rom_path.h"

namespace bg {
namespace detail {

namespace {

// Selects what Startup reads and what Apply writes, so a new kind needs a case in both.
enum class Kind : uint8_t {
  Move, LocalMove, MoveBy, LocalMoveBy, Path, Scale, Rotate, LocalRotate, Value, Sequence,
};

// Every animated value is carried as up to four floats (a float, a vector or a colour).
struct Value4 {
  float v[4] = {0, 0, 0, 0};
};

Value4 From(float f) { return {{f, 0, 0, 0}}; }
Value4 From(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
Value4 From(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
Value4 From(Color c) { return {{c.r, c.g, c.b, c.a}}; }
Vec3 ToVec3(const Value4& a) { return {a.v[0], a.v[1], a.v[2]}; }

// Left without a general body: only the types specialised below can be handed to a setter.
template <class T>
T As(const Value4& a);
template <>
float As<float>(const Value4& a) { return a.v[0]; }
template <>
Vec2 As<Vec2>(const Value4& a) { return {a.v[0], a.v[1]}; }
template <>
Vec3 As<Vec3>(const Value4& a) { return ToVec3(a); }
template <>
Color As<Color>(const Value4& a) { return {a.v[0], a.v[1], a.v[2], a.v[3]}; }

Value4 Lerp4(const Value4& a, const Value4& b, float k) {
  Value4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * k;
  return r;
}

Value4 Add4(const Value4& a, const Value4& b) {
  Value4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + b.v[i];
  return r;
}

struct Accessor {
  virtual ~Accessor() = default;
  virtual Value4 Get() const = 0;
  virtual void Set(const Value4& value) const = 0;
};

// Either function may be empty: without a getter the start value is all zeros, and without a
// setter the writes are dropped.
template <class T>
struct AccessorOf final : Accessor {
  AccessorOf(std::function<T()> g, std::function<void(T)> s)
      : getter(std::move(g)), setter(std::move(s)) {}
  Value4 Get() const override { return getter ? From(getter()) : Value4{}; }
  void Set(const Value4& value) const override {
    if (setter) setter(As<T>(value));
  }
  std::function<T()> getter;
  std::function<void(T)> setter;
};

// Negative, NaN and infinite times become 0, so the clock arithmetic below only meets finite
// values that are not negative.
double Sanitize(float seconds) {
  return seconds > 0 && std::isfinite(seconds) ? static_cast<double>(seconds) : 0.0;
}

}  // namespace

// One item of a sequence's timeline: a nested tween (index != 0) or a callback.
struct Entry {
  uint32_t index = 0;
  uint32_t generation = 0;
  double start = 0;
  double full = 0;   // the nested tween's length: delay plus its loops
  double last = -1;  // the nested time last applied; -1 before it is reached (a callback: unfired)
  TweenCallback callback;
};

// A slot goes from free to used and alive, then to used but dead once killed, and is finally reset
// with its generation raised by one. Handles compare the generation, so an old handle cannot reach
// the slot's next tenant.
struct Slot {
  uint32_t generation = 1;
  bool used = false;   // allocated and not yet released
  bool alive = false;  // neither completed nor killed
  bool started = false;
  bool paused = false;
  bool relative = false;
  bool unscaled = false;
  // Keeps a nested tween from completing again while it is held at its end; stepping back before
  // the end clears it.
  bool completeFired = false;  // nested: completion fired on this pass
  // While set, the entry list must not change, since Pass and RewindChildren hold references into
  // it.
  bool locked = false;         // a sequence walking its own timeline
  bool hasId = false;
  Kind kind = Kind::Value;
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  int loops = 1;     // < 0: forever
  int64_t loop = 0;  // a sequence: the loop its timeline is in
  double duration = 0;
  double delay = 0;
  double position = 0;  // time on the tween's own clock, its delay included
  // Slot index of the enclosing sequence, or 0 for a top-level tween that Update drives itself.
  uint32_t parent = 0;
  int64_t id = 0;
  ObjRef target;
  ObjRef link;
  Value4 start;
  Value4 end;
  // Blendable moves: where the move itself puts the object (origin + progress) and what was
  // read back after the last write; a difference means something else moved it too.
  Vec3 blendOrigin;
  Vec3 blendLast;
  std::unique_ptr<Accessor> accessor;
  std::vector<Vec3> pathPoints;
  CatmullRomPath path;
  // Sequences.
  std::vector<Entry> entries;
  // Start time of the nested tween added last, which is where Join puts the next one.
  double lastInsert = 0;
  double seqTime = -1;  // the point of the timeline last applied
  TweenCallback onComplete;
  TweenCallback onUpdate;
};

class TweenEngine {
 public:
  TweenEngine() { slots_.emplace_back(); }  // slot 0 stays unused: index 0 is no tween

  // Callbacks run inside a Busy scope: slots are only recycled once the outermost scope ends,
  // so a tween killed from its own callback stays readable until the callback returns.
  struct Busy {
    explicit Busy(TweenEngine& e) : engine(e) { ++engine.depth_; }
    ~Busy() {
      if (--engine.depth_ == 0) engine.Flush();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    TweenEngine& engine;
  };

  // Returns null for a default handle (index 0), a dead tween and an outdated generation. The
  // handle methods and the walks over entries rely on this one test.
  Slot* Find(uint32_t index, uint32_t generation) {
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.used && s.alive && s.generation == generation ? &s : nullptr;
  }

  // Slots taken from the free list were reset by Flush, so only the fields that differ from the
  // defaults are set here. The generation is left alone, because it is what tells the new tween
  // from the previous one.
  uint32_t Create(Kind kind, GameObject* target, float duration) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.used = true;
    s.alive = true;
    s.kind = kind;
    s.ease = kind == Kind::Sequence ? Ease::Linear : kDefaultEase;
    s.duration = Sanitize(duration);
    if (target) s.target.Reset(target);
    ++live_;
    active_.push_back({index, s.generation});
    return index;
  }

  // Returns the unscaled seconds until the first tween still waiting out its delay starts
  // (infinity when none waits), so that a still screen's loop wakes for it.
  double Update(const Time& time) {
    Busy busy(*this);
    if (sweepNeeded_) Sweep();
    double firstStart = std::numeric_limits<double>::infinity();
    // Tweens started from callbacks during this pass are appended; they begin next frame.
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
      // Copied, not referenced: a callback that starts a tween may make active_ reallocate.
      const ActiveEntry a = active_[i];
      Slot& t = slots_[a.index];
      if (!t.alive || t.generation != a.generation || t.parent != 0 || t.paused) continue;
      const double dt = t.unscaled ? time.unscaledDeltaTime : time.deltaTime;
      // A tween that has not started is still visited when no time passes, so one without a delay
      // takes its start value even while the game is paused.
      if (dt <= 0 && t.started) continue;
      Goto(a.index, t.position + dt);
      const Slot& after = slots_[a.index];
      if (after.alive && after.generation == a.generation && after.position < after.delay) {
        // Converts the remaining delay to unscaled seconds: with 0.75 s left at a time scale of
        // 0.5 the wait is 1.5 s. At scale 0 the delay makes no progress, so no wake time is
        // derived from it.
        const double rate = after.unscaled ? 1.0 : static_cast<double>(time.timeScale);
        if (rate > 0) firstStart = std::min(firstStart, (after.delay - after.position) / rate);
      }
    }
    return firstStart;
  }

  // Only raises a flag; the search through the slots waits for the next Update or count, so
  // destroying many objects costs one sweep. Until then Goto checks the links itself.
  void ObjectDestroyed() {
    if (live_ > 0) sweepNeeded_ = true;
  }

  size_t LiveCount() {
    if (sweepNeeded_) {
      Busy busy(*this);
      Sweep();
    }
    return live_;
  }

  size_t CountFor(ObjectId object) {
    // Called for its sweep, so tweens of destroyed objects are gone before counting.
    LiveCount();
    size_t n = 0;
    for (size_t i = 1; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.used && s.alive && (s.target.id() == object || s.link.id() == object)) ++n;
    }
    return n;
  }

  // Stops every live tween the predicate picks; callbacks fired by completing may start or
  // kill others, so the picks are taken first.
  template <class Pick>
  size_t KillWhere(Pick pick, bool complete) {
    Busy busy(*this);
    std::vector<std::pair<uint32_t, uint32_t>> picked;
    for (size_t i = 1; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.used && s.alive && pick(s)) {
        picked.emplace_back(static_cast<uint32_t>(i), s.generation);
      }
    }
    size_t n = 0;
    for (auto [index, generation] : picked) {
      // The returned count leaves out tweens that died along with an earlier pick, such as those
      // nested in a sequence killed first.
      if (!Find(index, generation)) continue;  // went with its sequence or from a callback
      ++n;
      if (complete) {
        CompleteNow(index);
      } else {
        KillSlot(index);
      }
    }
    return n;
  }

  // Takes the tween out of play without firing anything, and its nested tweens with it. The slot
  // keeps its contents until Flush, which is what lets Finish call a completion callback stored in
  // a slot that is already dead. A second call on the same slot does nothing.
  void KillSlot(uint32_t index) {
    Slot& s = slots_[index];
    if (!s.alive) return;
    s.alive = false;
    --live_;
    pendingRelease_.push_back(index);
    activeDirty_ = true;
    for (const Entry& e : s.entries) {
      if (e.index != 0 && Find(e.index, e.generation)) KillSlot(e.index);
    }
  }

  // Jumps to the end and completes (a tween that loops forever ends its current loop).
  void CompleteNow(uint32_t index) {
    Slot& t = slots_[index];
    if (!t.alive) return;
    // Turns an endless tween into one that ends with its current loop, so that FullLength is a
    // real end. With a delay of 1, a cycle of 2 and position 6, two loops are over, loops becomes
    // 3 and the end lies at 1 + 2 * 3 = 7.
    if (t.loops < 0) {
      const double cycle = t.duration;
      int64_t current = t.kind == Kind::Sequence ? t.loop
                        : cycle > 0 ? static_cast<int64_t>(std::floor(
                                          std::max(0.0, t.position - t.delay) / cycle))
                                    : 0;
      // The cap keeps the loop count within int.
      t.loops = static_cast<int>(std::min<int64_t>(current + 1, 1 << 30));
    }
    Goto(index, FullLength(t));
    if (t.alive) KillSlot(index);  // a nested tween completes on its own, then leaves
  }

  // --- building sequences

  void AddToSequence(uint32_t seqIndex, uint32_t seqGeneration, uint32_t childIndex,
                     uint32_t childGeneration, bool sameOwner, double at, bool join) {
    Slot* seq = Find(seqIndex, seqGeneration);
    if (!seq || seq->kind != Kind::Sequence) return;
    // An index from another Tweens object would point at an unrelated slot here, so such a handle
    // is treated as inactive.
    Slot* c = sameOwner ? Find(childIndex, childGeneration) : nullptr;
    const char* refusal = nullptr;
    if (!c) {
      refusal = "is not an active tween of this world";
    } else if (c == seq) {
      refusal = "is the sequence itself";
    } else if (c->parent != 0) {
      refusal = "is already in a sequence";
    } else if (c->started || c->position > 0) {
      refusal = "has already started";
    } else if (seq->locked || seq->parent != 0) {
      // A nested sequence is frozen, which also rules out a sequence inside itself.
      refusal = seq->locked ? "was added while its sequence runs its timeline"
                            : "was added to a sequence that is itself nested";
    }
    if (refusal) {
      // A refused tween is left unchanged and goes on playing by itself.
      Log::Warning(std::string("tween not added to the sequence: it ") + refusal);
      return;
    }
    const double start = join ? seq->lastInsert : at;
    // From here on Update skips the tween because it has a parent; its place in active_ is cleared
    // at the next Flush.
    c->parent = seqIndex;
    activeDirty_ = true;
    Entry e;
    e.index = childIndex;
    e.generation = childGeneration;
    e.start = start;
    // The length is taken once, at this moment. That is why delay and loops are frozen after
    // nesting: a later change would not reach the entry or the sequence's duration.
    e.full = FullLength(*c);
    InsertEntry(*seq, std::move(e));
  }

  void AddCallback(uint32_t seqIndex, uint32_t seqGeneration, double at, TweenCallback cb,
                   bool atEnd) {
    Slot* seq = Find(seqIndex, seqGeneration);
    if (!seq || seq->kind != Kind::Sequence) return;
    if (!Editable(*seq)) return;
    Entry e;
    e.start = atEnd ? seq->duration : at;
    e.callback = std::move(cb);
    InsertEntry(*seq, std::move(e));
  }

  void AddInterval(uint32_t seqIndex, uint32_t seqGeneration, double seconds, bool prepend) {
    Slot* seq = Find(seqIndex, seqGeneration);
    if (!seq || seq->kind != Kind::Sequence || !Editable(*seq)) return;
    if (prepend) {
      // Shifting every start by the same amount keeps the entries sorted.
      for (Entry& e : seq->entries) e.start += seconds;
      seq->lastInsert += seconds;
    }
    seq->duration += seconds;
  }

  bool Editable(const Slot& seq) {
    if (seq.locked || seq.parent != 0) {
      Log::Warning(seq.locked ? "sequence not changed: it is running its timeline"
                              : "sequence not changed: it is nested in another sequence");
      return false;
    }
    return true;
  }

  // Delay plus every loop; one loop for a tween that loops forever (as a nested tween does).
  static double FullLength(const Slot& t) {
    // Loops below 1 count as one, matching how Goto treats an endless tween that has a parent. A
    // delay of 0.5 and three loops of 2 s give 6.5.
    return t.delay + t.duration * std::max(t.loops, 1);
  }

 private:
  struct ActiveEntry {
    uint32_t index;
    uint32_t generation;
  };

  // Keeps entries sorted by start, which Pass needs to stop early and to fire in time order.
  // upper_bound places a new entry after those with the same start, so equal times keep the order
  // in which they were added. The duration only grows: a 1 s tween inserted at 3 makes the
  // sequence at least 4 s long.
  void InsertEntry(Slot& seq, Entry e) {
    auto at = std::upper_bound(seq.entries.begin(), seq.entries.end(), e.start,
                               [](double t, const Entry& x) { return t < x.start; });
    seq.duration = std::max(seq.duration, e.start + e.full);
    // Callbacks do not move this, so a Join after AppendCallback still lines up with the last
    // tween.
    if (e.index != 0) seq.lastInsert = e.start;
    seq.entries.insert(at, std::move(e));
  }

  // An id of 0 means that no object was set, which is fine; an id whose object can no longer be
  // found means that it was destroyed.
  static bool LinksAlive(const Slot& t) {
    return (!t.target.id() || t.target.get()) && (!t.link.id() || t.link.get());
  }

  void Sweep() {
    sweepNeeded_ = false;
    for (size_t i = 1; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.used && s.alive && !LinksAlive(s)) KillSlot(static_cast<uint32_t>(i));
    }
  }

  void Flush() {
    ++depth_;  // state captured by callbacks is destroyed here and may call back in
    // Resetting a slot destroys its callbacks, and their captured objects may kill more tweens.
    // Those land in pendingRelease_ again, so the loop runs until nothing is left.
    while (!pendingRelease_.empty()) {
      std::vector<uint32_t> batch;
      batch.swap(pendingRelease_);
      for (uint32_t index : batch) {
        Slot& s = slots_[index];
        const uint32_t next = s.generation + 1;
        s = Slot{};
        s.generation = next;
        // Freed only after the reset, so a tween created by a destructor during the reset cannot
        // be given this same slot.
        free_.push_back(index);
      }
    }
    if (activeDirty_) {
      activeDirty_ = false;
      // Done here and not at the time of the kill, because Update may be walking active_ by index
      // then.
      std::erase_if(active_, [this](const ActiveEntry& a) {
        const Slot& s = slots_[a.index];
        return !s.used || !s.alive || s.generation != a.generation || s.parent != 0;
      });
    }
    --depth_;
  }

  // Top-level completion: the tween leaves (with its nested tweens), then its callback fires.
  void Finish(uint32_t index) {
    KillSlot(index);
    Slot& t = slots_[index];
    if (t.onComplete) t.onComplete();
  }

  // Puts a tween at `time` on its own clock (delay included). Deterministic: the same time
  // always gives the same value, which is what lets sequences loop and rewind their tweens.
  void Goto(uint32_t index, double time) {
    Slot& t = slots_[index];
    if (!t.alive) return;
    if (!LinksAlive(t)) {
      KillSlot(index);
      return;
    }
    // Example with delay 0.5, a 2 s cycle and three Yoyo loops: time 3.0 is 2.5 after the delay,
    // so loop 1, 0.5 s in, running backward, with progress 1 - 0.25 = 0.75. At 6.5 the tween is
    // done in loop 2, which runs forward, and rests on its end value.
    t.position = time;
    if (time < t.delay) {
      // Only a sequence going back (a yoyo) brings a started tween back into its delay.
      if (t.started && t.kind != Kind::Sequence) WriteEnd(t, false);
      if (t.started && t.kind == Kind::Sequence && t.seqTime > 0) Pass(index, 0.0);
      t.completeFired = false;
      return;
    }
    if (!t.started) {
      // Stays set for the life of the tween, so the start value is read once and each later loop
      // or rewind uses the same one.
      t.started = true;
      Startup(t);
    }
    const double cycle = t.duration;
    int loops = t.loops < 0 && t.parent != 0 ? 1 : t.loops;
    // A tween of no length is done as soon as its delay is over, however many loops it has. This
    // also keeps the divisions by cycle below from meeting zero.
    if (cycle <= 0) loops = 1;
    const double local = time - t.delay;
    bool done;
    int64_t k;
    double inCycle;
    if (loops > 0 && local >= cycle * loops) {
      done = true;
      k = loops - 1;
      inCycle = cycle;
    } else if (local < cycle) {  // the first loop: most tweens never have another
      done = false;
      k = 0;
      inCycle = local;
    } else {
      done = false;
      k = static_cast<int64_t>(std::floor(local / cycle));
      // Rounding in the division can make the difference slightly negative, which must not become
      // a negative progress.
      inCycle = std::max(0.0, local - static_cast<double>(k) * cycle);
    }
    const bool backward = t.loopType == LoopType::Yoyo && (k & 1) != 0;

    if (t.kind == Kind::Sequence) {
      SequenceGoto(index, k, inCycle, backward, cycle);
      if (!t.alive) return;
    } else if (done) {
      // An even number of Yoyo loops finishes on a backward one, so the value written last is then
      // the start value.
      WriteEnd(t, !backward);
    } else {
      float p = static_cast<float>(inCycle / cycle);
      if (backward) p = 1.f - p;
      Write(t, Evaluate(t.ease, p));
    }
    if (t.onUpdate) {
      t.onUpdate();
      // The callback may have killed the tween, which must then not complete as well.
      if (!t.alive) return;
    }
    if (!done) {
      t.completeFired = false;
    } else if (t.parent == 0) {
      Finish(index);
    } else if (!t.completeFired) {
      t.completeFired = true;
      if (t.onComplete) t.onComplete();
    }
  }

  // Brings a sequence to inCycle seconds within loop k, playing out the loops it skipped on the
  // way. Each of those is walked to its end, so a long frame still fires their callbacks: with 1 s
  // Restart loops, a step from loop 0 to 2.5 s walks to 1, rewinds, walks to 1, rewinds and then
  // walks to 0.5.
  void SequenceGoto(uint32_t index, int64_t k, double inCycle, bool backward, double cycle) {
    Slot& s = slots_[index];
    if (k < s.loop) {  // an enclosing sequence rewound past this one's current loop
      RewindChildren(index);
      s.loop = 0;
    }
    while (s.loop < k) {
      const bool forward = !(s.loopType == LoopType::Yoyo && (s.loop & 1) != 0);
      Pass(index, forward ? cycle : 0.0);
      if (!s.alive) return;
      ++s.loop;
      // A Yoyo loop begins where the one before ended, so only Restart has to go back.
      if (s.loopType == LoopType::Restart) RewindChildren(index);
    }
    // On a backward loop the timeline point is mirrored: 0.25 s into a 1 s loop is the point 0.75.
    double target = backward ? cycle - inCycle : inCycle;
    if (s.ease != Ease::Linear && cycle > 0) {
      // An ease that overshoots is held at the ends, as the timeline has nothing before 0 or
      // beyond its length.
      target = std::clamp(static_cast<double>(Evaluate(s.ease, static_cast<float>(target / cycle))) *
                              cycle,
                          0.0, cycle);
    }
    Pass(index, target);
  }

  // Walks the timeline to `target`: forward in insertion order (tweens complete and callbacks
  // fire in time order), backward in reverse order (a yoyo), touching only the nested tweens
  // whose own time changes, so a finished move does not overwrite the one that follows it.
  void Pass(uint32_t index, double target) {
    Slot& s = slots_[index];
    s.locked = true;
    // Equal counts as forward. After a rewind seqTime is -1, so a walk to 0 goes this way too and
    // reaches the entries that start at 0.
    if (target >= s.seqTime) {
      for (size_t i = 0; i < s.entries.size(); ++i) {
        Entry& e = s.entries[i];
        // Entries are sorted by start, so none of the later ones has been reached either.
        if (target < e.start) break;
        if (e.index == 0) {
          if (e.last < 0) {
            // Marked before the call, so the entry counts as fired whatever the callback does.
            e.last = 0;
            if (e.callback) e.callback();
          }
        } else {
          // Past its end the local time stays at e.full exactly, so the comparison below skips a
          // finished tween. Without that, the first of two moves on one object would keep writing
          // its end value on later frames.
          const double local = std::min(target - e.start, e.full);
          if (local == e.last) continue;
          e.last = local;
          if (Find(e.index, e.generation)) Goto(e.index, local);  // skips a killed one
        }
        // A callback or a nested tween's completion may have killed this sequence.
        if (!s.alive) break;
      }
    } else {
      for (size_t i = s.entries.size(); i-- > 0;) {
        Entry& e = s.entries[i];
        if (e.index == 0) {
          if (target < e.start) e.last = -1;  // fires again on the next forward pass
          continue;
        }
        // Never reached, so it has no start value and nothing to undo.
        if (e.last < 0) continue;
        // A tween that starts after the target goes back to its own time 0. Walking back to 1, a 1
        // s tween that starts at 2 gets max(1 - 2, 0) = 0.
        const double local = std::clamp(target - e.start, 0.0, e.full);
        if (local == e.last) continue;
        e.last = local;
        if (Find(e.index, e.generation)) Goto(e.index, local);
        if (!s.alive) break;
      }
    }
    s.seqTime = target;
    s.locked = false;
  }

  // Back to the start of the timeline for the next loop: nested tweens return to their start
  // values (latest first, so the earliest writes last) and callbacks may fire again.
  void RewindChildren(uint32_t index) {
    Slot& s = slots_[index];
    s.locked = true;
    for (size_t i = s.entries.size(); i-- > 0;) {
      Entry& e = s.entries[i];
      const bool reached = e.last >= 0;
      e.last = -1;
      // Tweens not reached yet are left alone: Goto would start them and read their start value
      // too early.
      if (e.index == 0 || !reached || !Find(e.index, e.generation)) continue;
      Slot& c = slots_[e.index];
      if (c.kind == Kind::Sequence) {
        // A nested sequence resets its own children and counters directly, and keeps its started
        // flag.
        RewindChildren(e.index);
        c.loop = 0;
        c.position = 0;
        c.completeFired = false;
      } else {
        Goto(e.index, 0.0);
      }
      if (!s.alive) break;
    }
    s.seqTime = -1;
    s.locked = false;
  }

  // Runs once, when the delay is over, so a tween starts from where its object is at that moment
  // and not from where it was on creation. In a sequence that is where the earlier tweens have
  // left it.
  void Startup(Slot& t) {
    GameObject* o = t.target.get();
    if (!o && t.kind != Kind::Sequence && t.kind != Kind::Value) return;
    switch (t.kind) {
      case Kind::Move:
        t.start = From(o->transform().position());
        break;
      case Kind::LocalMove:
        t.start = From(o->transform().localPosition);
        break;
      case Kind::MoveBy:
        t.blendOrigin = t.blendLast = o->transform().position();
        // Returns before the relative step below, since the end value of these kinds is already an
        // offset.
        return;
      case Kind::LocalMoveBy:
        t.blendOrigin = t.blendLast = o->transform().localPosition;
        return;
      case Kind::Path: {
        const Vec3 from = o->transform().position();
        std::vector<Vec3> points;
        points.reserve(t.pathPoints.size() + 1);
        // The object's own position is the first point, so even an empty list gives a path with a
        // point for front() and back() in Apply.
        points.push_back(from);
        // Relative points are offsets from the start position, not from one another: from (1, 0,
        // 0), the offsets 2 and 3 along x give 3 and 4.
        for (const Vec3& p : t.pathPoints) points.push_back(t.relative ? from + p : p);
        t.path = CatmullRomPath(std::move(points));
        t.pathPoints.clear();
        return;
      }
      case Kind::Scale:
        t.start = From(o->transform().localScale);
        break;
      case Kind::Rotate:
        t.start = From(o->transform().rotation());
        break;
      case Kind::LocalRotate:
        t.start = From(o->transform().localRotation);
        break;
      case Kind::Value:
        if (t.accessor) t.start = t.accessor->Get();
        break;
      case Kind::Sequence:
        return;
    }
    // Made absolute once here; from now on start and end are in the same terms.
    if (t.relative) t.end = Add4(t.start, t.end);
  }

  void Write(Slot& t, float k) { Apply(t, k, false, false); }
  // In floating point, start + (end - start) * 1 can miss end by a rounding error, so the two ends
  // are written as stored values.
  void WriteEnd(Slot& t, bool atEnd) { Apply(t, atEnd ? 1.f : 0.f, true, atEnd); }

  // exact: write the start or end value itself rather than an interpolation.
  void Apply(Slot& t, float k, bool exact, bool atEnd) {
    if (t.kind == Kind::Value) {
      if (t.accessor) t.accessor->Set(exact ? (atEnd ? t.end : t.start) : Lerp4(t.start, t.end, k));
      return;
    }
    GameObject* o = t.target.get();
    if (!o) return;
    Transform& tr = o->transform();
    const Value4 v = exact ? (atEnd ? t.end : t.start) : Lerp4(t.start, t.end, k);
    switch (t.kind) {
      case Kind::Move:
        tr.SetPosition(ToVec3(v));
        break;
      case Kind::LocalMove:
        tr.localPosition = ToVec3(v);
        break;
      case Kind::MoveBy:
      case Kind::LocalMoveBy: {
        const bool local = t.kind == Kind::LocalMoveBy;
        const Vec3 delta = ToVec3(t.end);
        const Vec3 offset = exact ? (atEnd ? delta : Vec3{}) : delta * k;
        const Vec3 current = local ? tr.localPosition : tr.position();
        // Takes over whatever else moved the object since the last write. With a delta of 10 and k
        // = 0.2 the tween wrote 2; if the object is now at 5, the origin moves by 3, and at k =
        // 0.5 the tween writes 3 + 5 = 8. Two blendable moves can thus run on one object and add
        // up.
        if (!(current == t.blendLast)) t.blendOrigin += current - t.blendLast;
        const Vec3 next = t.blendOrigin + offset;
        if (local) {
          tr.localPosition = next;
        } else {
          tr.SetPosition(next);
        }
        // Read back instead of taken from next, so that rounding in the transform is not mistaken
        // for an outside move.
        t.blendLast = local ? tr.localPosition : tr.position();
        break;
      }
      case Kind::Path:
        // An ease that overshoots stops at the ends here, since k is clamped to the path.
        tr.SetPosition(exact ? (atEnd ? t.path.points().back() : t.path.points().front())
                             : t.path.Evaluate(std::clamp(k, 0.f, 1.f)));
        break;
      case Kind::Scale:
        tr.localScale = ToVec3(v);
        break;
      case Kind::Rotate:
        tr.SetRotation(v.v[0]);
        break;
      case Kind::LocalRotate:
        tr.localRotation = v.v[0];
        break;
      case Kind::Value:
      case Kind::Sequence:
        break;
    }
  }

  std::deque<Slot> slots_;  // a deque keeps slots in place while callbacks add tweens
  std::vector<uint32_t> free_;
  std::vector<ActiveEntry> active_;  // top-level tweens in creation order
  // Killed slots waiting for Flush; they must not enter free_ earlier, as a callback stored in
  // them may still be running.
  std::vector<uint32_t> pendingRelease_;
  // Number of open Busy scopes; slots are recycled when it falls back to 0.
  int depth_ = 0;
  size_t live_ = 0;
  bool sweepNeeded_ = false;
  bool activeDirty_ = false;

 public:
  // Does no checks: the index must come from Create or a successful Find.
  Slot& At(uint32_t index) { return slots_[index]; }
  template <class T>
  uint32_t CreateValue(GameObject& target, std::function<T()> getter,
                       std::function<void(T)> setter, T end, float duration) {
    const uint32_t index = Create(Kind::Value, &target, duration);
    Slot& s = slots_[index];
    s.accessor = std::make_unique<AccessorOf<T>>(std::move(getter), std::move(setter));
    s.end = From(end);
    return index;
  }
  uint32_t CreateTransform(Kind kind, GameObject& target, Value4 end, float duration) {
    const uint32_t index = Create(kind, &target, duration);
    slots_[index].end = end;
    return index;
  }
};

}  // namespace detail

using detail::Kind;
using detail::Slot;
using detail::TweenEngine;

// ---------------------------------------------------------------- Tweens

Tweens::Tweens(World&) : engine_(std::make_unique<TweenEngine>()) {}
// Defined here because deleting the engine needs its complete type.
Tweens::~Tweens() = default;

namespace {
detail::Value4 V(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
detail::Value4 V(float f) { return {{f, 0, 0, 0}}; }
}  // namespace

Tween Tweens::Wrap(uint32_t index) { return Tween(this, index, engine_->At(index).generation); }

#define BG_TWEEN(index) Wrap(index)

Tween Tweens::Move(GameObject& target, Vec3 end, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::Move, target, V(end), duration));
}
Tween Tweens::LocalMove(GameObject& target, Vec3 end, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::LocalMove, target, V(end), duration));
}
Tween Tweens::MoveBy(GameObject& target, Vec3 delta, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::MoveBy, target, V(delta), duration));
}
Tween Tweens::LocalMoveBy(GameObject& target, Vec3 delta, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::LocalMoveBy, target, V(delta), duration));
}
Tween Tweens::Path(GameObject& target, std::vector<Vec3> points, float duration) {
  const uint32_t index = engine_->CreateTransform(Kind::Path, target, {}, duration);
  // Kept as given until the tween starts, when the object's position is put in front.
  engine_->At(index).pathPoints = std::move(points);
  return BG_TWEEN(index);
}
Tween Tweens::Scale(GameObject& target, Vec3 end, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::Scale, target, V(end), duration));
}
Tween Tweens::Scale(GameObject& target, float end, float duration) {
  return Scale(target, Vec3{end, end, end}, duration);
}
Tween Tweens::Rotate(GameObject& target, float endDegrees, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::Rotate, target, V(endDegrees), duration));
}
Tween Tweens::LocalRotate(GameObject& target, float endDegrees, float duration) {
  return BG_TWEEN(engine_->CreateTransform(Kind::LocalRotate, target, V(endDegrees), duration));
}

Tween Tweens::To(GameObject& target, std::function<float()> getter,
                 std::function<void(float)> setter, float end, float duration) {
  return BG_TWEEN(engine_->CreateValue<float>(target, std::move(getter), std::move(setter), end,
                                              duration));
}
Tween Tweens::To(GameObject& target, std::function<Vec2()> getter,
                 std::function<void(Vec2)> setter, Vec2 end, float duration) {
  return BG_TWEEN(engine_->CreateValue<Vec2>(target, std::move(getter), std::move(setter), end,
                                             duration));
}
Tween Tweens::To(GameObject& target, std::function<Vec3()> getter,
                 std::function<void(Vec3)> setter, Vec3 end, float duration) {
  return BG_TWEEN(engine_->CreateValue<Vec3>(target, std::move(getter), std::move(setter), end,
                                             duration));
}
Tween Tweens::To(GameObject& target, std::function<Color()> getter,
                 std::function<void(Color)> setter, Color end, float duration) {
  return BG_TWEEN(engine_->CreateValue<Color>(target, std::move(getter), std::move(setter), end,
                                              duration));
}
Tween Tweens::Fade(GameObject& target, std::function<float()> getAlpha,
                   std::function<void(float)> setAlpha, float endAlpha, float duration) {
  return To(target, std::move(getAlpha), std::move(setAlpha), endAlpha, duration);
}
Tween Tweens::Fill(GameObject& target, std::function<float()> getFill,
                   std::function<void(float)> setFill, float endFill, float duration) {
  return To(target, std::move(getFill), std::move(setFill), endFill, duration);
}

#undef BG_TWEEN

Sequence Tweens::NewSequence() {
  // Without a target the sequence is not tied to any object's life unless SetLink adds one.
  const uint32_t index = engine_->Create(Kind::Sequence, nullptr, 0);
  return Sequence(this, index, engine_->At(index).generation);
}
Sequence Tweens::NewSequence(GameObject& target) {
  const uint32_t index = engine_->Create(Kind::Sequence, &target, 0);
  return Sequence(this, index, engine_->At(index).generation);
}

// Looks up the Tweens of the target's own world and returns 0 when that world has none. Matches
// linked tweens as well as those that animate the target.
size_t Tweens::Kill(GameObject& target, bool complete) {
  Tweens* self = target.world().FindSubsystem<Tweens>();
  if (!self) return 0;
  const ObjectId id = target.id();
  return self->engine_->KillWhere(
      [id](const Slot& s) { return s.target.id() == id || s.link.id() == id; }, complete);
}

size_t Tweens::KillById(int64_t id, bool complete) {
  return engine_->KillWhere([id](const Slot& s) { return s.hasId && s.id == id; }, complete);
}

size_t Tweens::KillAll(bool complete) {
  return engine_->KillWhere([](const Slot&) { return true; }, complete);
}

size_t Tweens::ActiveCount() { return engine_->LiveCount(); }
size_t Tweens::ActiveCount(const GameObject& target) { return engine_->CountFor(target.id()); }

void Tweens::Update(World& world) {
  const double firstStart = engine_->Update(world.time);
  // Infinity means that no delay is running, so no wake-up is requested. The wait is in unscaled
  // seconds and is therefore added to unscaledTime.
  if (firstStart < std::numeric_limits<double>::infinity()) world.WakeAt(world.time.unscaledTime + firstStart);
}
void Tweens::ObjectDestroyed(GameObject&) { engine_->ObjectDestroyed(); }

// ---------------------------------------------------------------- handles

namespace {
// Gives the handle methods one way to find their slot; null turns the call into a no-op. The owner
// is read through a plain pointer, so a handle must not be used after its Tweens object is gone.
Slot* Resolve(Tweens* owner, TweenEngine* engine, uint32_t index, uint32_t generation) {
  return owner && engine ? engine->Find(index, generation) : nullptr;
}
}  // namespace

#define BG_SLOT() \
  Resolve(owner_, owner_ ? owner_->engine_.get() : nullptr, index_, generation_)

bool TweenRef::IsActive() const { return BG_SLOT() != nullptr; }

bool TweenRef::IsPlaying() const {
  const Slot* s = BG_SLOT();
  return s && !s->paused;
}

void TweenRef::Kill(bool complete) const {
  if (!BG_SLOT()) return;
  TweenEngine& e = *owner_->engine_;
  // Holds back recycling until the kill is over. Otherwise a scope opened and closed inside a
  // completion callback would be the outermost one and would reset the slot whose callback is
  // still running.
  TweenEngine::Busy busy(e);
  if (complete) {
    e.CompleteNow(index_);
  } else {
    e.KillSlot(index_);
  }
}

void TweenRef::Pause() const {
  // Only Update honours this flag; a sequence moving its nested tweens, or a kill with complete,
  // goes through Goto, which does not look at it.
  if (Slot* s = BG_SLOT()) s->paused = true;
}
void TweenRef::Play() const {
  if (Slot* s = BG_SLOT()) s->paused = false;
}

float TweenRef::Duration() const {
  const Slot* s = BG_SLOT();
  return s ? static_cast<float>(s->duration) : 0.f;
}

void TweenRef::SetEaseImpl(Ease ease) const {
  // Not frozen like the timing options: on a running tween the new curve applies from the next
  // write, and the value may jump.
  if (Slot* s = BG_SLOT()) s->ease = ease;
}

namespace {
// Returns true, after a warning, once an option can no longer take effect properly. A tween still
// waiting out its delay has not started and can be changed.
bool TimingFrozen(const Slot& s, const char* option) {
  if (s.parent != 0 || s.started) {
    Log::Warning(std::string("tween ") + option + " ignored: " +
                 (s.parent != 0 ? "the tween is in a sequence, which times it"
                                : "the tween has already started"));
    return true;
  }
  return false;
}
}  // namespace

void TweenRef::SetDelayImpl(float seconds) const {
  if (Slot* s = BG_SLOT(); s && !TimingFrozen(*s, "delay")) s->delay = detail::Sanitize(seconds);
}

void TweenRef::SetLoopsImpl(int loops, LoopType type) const {
  if (Slot* s = BG_SLOT(); s && !TimingFrozen(*s, "loops")) {
    // Zero loops become one, and any negative count becomes -1.
    s->loops = loops < 0 ? -1 : std::max(loops, 1);
    s->loopType = type;
  }
}

void TweenRef::SetRelativeImpl(bool relative) const {
  if (Slot* s = BG_SLOT(); s && !TimingFrozen(*s, "relative")) s->relative = relative;
}

void TweenRef::SetUpdateImpl(bool unscaledTime) const {
  if (Slot* s = BG_SLOT()) s->unscaled = unscaledTime;
}

void TweenRef::SetIdImpl(int64_t id) const {
  if (Slot* s = BG_SLOT()) {
    s->id = id;
    // A separate flag makes 0 a usable id: KillById(0) does not touch tweens that were never given
    // one.
    s->hasId = true;
  }
}

void TweenRef::SetLinkImpl(GameObject& owner) const {
  if (Slot* s = BG_SLOT()) s->link.Reset(&owner);
}

void TweenRef::OnCompleteImpl(TweenCallback callback) const {
  // Replaces the callback set before; they do not add up.
  if (Slot* s = BG_SLOT()) s->onComplete = std::move(callback);
}

void TweenRef::OnUpdateImpl(TweenCallback callback) const {
  if (Slot* s = BG_SLOT()) s->onUpdate = std::move(callback);
}

// ---------------------------------------------------------------- sequences

Sequence Sequence::Append(const TweenRef& tween) const {
  if (Slot* s = BG_SLOT()) {
    // The sequence's duration is its current end. Appending a 0.2 s tween with a 0.1 s delay to a
    // 0.5 s sequence starts it at 0.5 and makes the sequence 0.8 s long.
    owner_->engine_->AddToSequence(index_, generation_, tween.index_, tween.generation_,
                                   tween.owner_ == owner_, s->duration, false);
  }
  return *this;
}

Sequence Sequence::Join(const TweenRef& tween) const {
  if (BG_SLOT()) {
    // The time 0 is ignored because join is set; with no tween added before, the start is 0 unless
    // an interval was prepended.
    owner_->engine_->AddToSequence(index_, generation_, tween.index_, tween.generation_,
                                   tween.owner_ == owner_, 0, true);
  }
  return *this;
}

Sequence Sequence::Insert(float atSeconds, const TweenRef& tween) const {
  if (BG_SLOT()) {
    owner_->engine_->AddToSequence(index_, generation_, tween.index_, tween.generation_,
                                   tween.owner_ == owner_, detail::Sanitize(atSeconds), false);
  }
  return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
  if (BG_SLOT()) {
    owner_->engine_->AddInterval(index_, generation_, detail::Sanitize(seconds), false);
  }
  return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
  if (BG_SLOT()) {
    owner_->engine_->AddInterval(index_, generation_, detail::Sanitize(seconds), true);
  }
  return *this;
}

Sequence Sequence::AppendCallback(TweenCallback callback) const {
  // The time 0 is ignored because atEnd is set.
  if (BG_SLOT()) owner_->engine_->AddCallback(index_, generation_, 0, std::move(callback), true);
  return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, TweenCallback callback) const {
  if (BG_SLOT()) {
    // A time past the current end also lengthens the sequence up to that moment.
    owner_->engine_->AddCallback(index_, generation_, detail::Sanitize(atSeconds),
                                 std::move(callback), false);
  }
  return *this;
}

#undef BG_SLOT

}  // namespace bg
