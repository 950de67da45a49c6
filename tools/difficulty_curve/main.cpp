// difficulty_curve: draws the win rate and the mean stars of every level, for players of
// several hands, from the bot's --json reports.
//
//   difficulty_curve OUT.png LABEL=REPORT.json [LABEL=REPORT.json ...]
//
// LABEL names the hand ("2°"); up to four reports. The upper chart is the share of runs won,
// the lower one the mean stars of the won runs; chapters of ten levels are marked.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/render_system.h"
#include "platform/render/text_layout.h"
#include "ui/painter.h"

namespace {

using namespace bg;
using namespace bg::paint;

// Turns bot reports into per-level tallies and draws them as coloured lines on two stacked charts
// that share one horizontal level axis. Read is called once for each report argument, and the
// first one that fails ends the run before anything is drawn. The tallies stay raw sums until the
// plotting step divides them into averages. The axis depends on the highest level number in all
// reports, so every report must be loaded before the first chart is laid out. Drawing order
// matters too: background, grid and labels go down first, and the curves cover them.
struct Level {
  int runs = 0, wins = 0, stars = 0;
};

struct Series {
  std::string label;
  std::map<int, Level> levels;
};

// Also the length of the colour table in main, so a higher limit needs a further colour there.
constexpr int kMaxSeries = 4;
constexpr int kMaxLevels = 1000;

// Splits at the first '=', so a path may contain that character but a label cannot. On failure the
// reason is left in error and out may be partly filled, so it must not be used then.
bool Read(const std::string& arg, Series& out, std::string& error) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) {
    error = arg + ": expected LABEL=REPORT.json";
    return false;
  }
  out.label = arg.substr(0, eq);
  const std::string path = arg.substr(eq + 1);
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
  // which the next line tests first.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("runs") || !j["runs"].is_array()) {
    error = path + ": not a bot report (no \"runs\" list)";
    return false;
  }
  // One malformed run rejects the whole report instead of being skipped, as a skipped run would
  // quietly shift the averages.
  for (const auto& r : j["runs"]) {
    if (!r.is_object() || !r.contains("level") || !r["level"].is_number_integer() || !r.contains("won") ||
        !r["won"].is_boolean() || !r.contains("stars") || !r["stars"].is_number_integer()) {
      error = path + ": a run without level, won or stars";
      return false;
    }
    const int n = r["level"].get<int>();
    if (n < 1 || n > kMaxLevels) {
      error = path + ": level " + std::to_string(n) + " out of range";
      return false;
    }
    // The first run of a level creates a zeroed entry and later runs add to it. Stars count only
    // for wins: runs won with 3 and 2 stars plus one lost run give runs 3, wins 2, stars 5,
    // plotted as 0.67 and 2.5.
    Level& l = out.levels[n];
    ++l.runs;
    if (r["won"].get<bool>()) {
      ++l.wins;
      l.stars += r["stars"].get<int>();
    }
  }
  // main takes the last key of every map, which needs at least one entry.
  if (out.levels.empty()) {
    error = path + ": no runs";
    return false;
  }
  return true;
}

// The anchor places the text within a box boxWidth wide starting at x, so right-aligned text ends
// near x + boxWidth. Nothing wraps, however long the string.
void Text(Texture& t, const std::string& s, float x, float y, float size, Color c, TextAnchor anchor = TextAnchor::UpperLeft,
          float boxWidth = 300) {
  TextStyle style;
  style.fontSize = size;
  style.color = c;
  style.alignment = anchor;
  style.wrap = false;
  TextLayout layout = LayoutText(s, style, boxWidth, size * 1.4f);
  DrawTextLayout(t, layout, x, y, t.Bounds());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc - 2 > kMaxSeries) {
    std::fprintf(stderr, "usage: difficulty_curve OUT.png LABEL=REPORT.json [... up to %d]\n", kMaxSeries);
    return 2;
  }
  std::vector<Series> series(static_cast<size_t>(argc - 2));
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (!Read(argv[i], series[static_cast<size_t>(i - 2)], error)) {
      std::fprintf(stderr, "difficulty_curve: %s\n", error.c_str());
      return 1;
    }
  }
  int last = 1;
  for (const Series& s : series) last = std::max(last, s.levels.rbegin()->first);

  const int W = 1400, H = 820;
  const float left = 70, right = W - 30.f, chartH = 300;
  // The second chart starts at 450 and ends at 750, which leaves 70 pixels below it for the level
  // numbers and the axis name.
  const float top1 = 60, top2 = top1 + chartH + 90;
  Painter p(W, H);
  Texture& t = p.canvas();
  // A distance of -1 everywhere counts as inside the shape, so this paints the whole canvas.
  p.Fill([](float, float) { return -1.f; }, Rgb(0xfbfaf6));
  // Gives each level an equal slot and returns its middle. With last = 100 a slot is 13 pixels:
  // level 1 lies at 76.5 and level 100 at 1363.5.
  auto X = [&](float level) { return left + (right - left) * (level - 0.5f) / static_cast<float>(last); };
  const Color axis = Rgb(0x555b66), grid = Rgb(0xe2e0da), ink = Rgb(0x2c2f36);
  const Color colours[kMaxSeries] = {Rgb(0x3a8fd9), Rgb(0xe0453a), Rgb(0x2f9e55), Rgb(0x8e52d6)};

  auto frame = [&](float top, const char* title, float maxValue, int steps, const char* unit) {
    for (int k = 0; k <= steps; ++k) {
      // y grows downwards, so k = 0 is the bottom line, drawn in the darker axis colour.
      const float y = top + chartH - chartH * static_cast<float>(k) / static_cast<float>(steps);
      p.Fill([=](float x, float yy) { return Segment(x, yy, left, y, right, y, 0.6f); }, k == 0 ? axis : grid);
      char label[32];
      std::snprintf(label, sizeof label, unit[0] == '%' ? "%.0f%%" : "%.1f", maxValue * static_cast<float>(k) / static_cast<float>(steps));
      Text(t, label, 0, y - 9, 15, axis, TextAnchor::UpperRight, left - 8);
    }
    // Chapters of ten levels.
    for (int c = 0; c * 10 < last; ++c) {
      // The half step puts the line between two slots: chapter 2 starts at 10.5, between levels 10
      // and 11.
      const float x = X(static_cast<float>(c * 10) + 0.5f);
      p.Fill([=](float xx, float y) { return Segment(xx, y, x, top, x, top + chartH, 0.8f); }, grid);
      Text(t, "chapter " + std::to_string(c + 1), x + 4, top + chartH - 20, 14, axis);
    }
    Text(t, title, left, top - 38, 22, ink);
  };
  frame(top1, "Won runs per level", 100, 4, "%");
  frame(top2, "Mean stars of the won runs", 3, 3, "");
  // The 40 pixel box begins 20 to the left, which centres the number under its level.
  for (int n = 5; n <= last; n += 5) Text(t, std::to_string(n), X(static_cast<float>(n)) - 20, top2 + chartH + 6, 14, axis, TextAnchor::UpperCenter, 40);
  Text(t, "level", right - 60, top2 + chartH + 26, 15, axis);

  for (size_t i = 0; i < series.size(); ++i) {
    const Color c = colours[i];
    // Levels absent from a report are not drawn as zero; the line runs straight between the
    // neighbours that have runs.
    auto plot = [&](float top, float maxValue, auto value) {
      // A negative px means no point yet; real points start right of the chart's left edge at 70,
      // so the two cannot be confused.
      float px = -1, py = -1;
      for (const auto& [n, l] : series[i].levels) {
        if (l.runs == 0) continue;
        const float v = std::clamp(value(l) / maxValue, 0.f, 1.f);
        const float x = X(static_cast<float>(n)), y = top + chartH - chartH * v;
        if (px >= 0) p.Fill([=](float xx, float yy) { return Segment(xx, yy, px, py, x, y, 1.4f); }, c);
        p.Fill([=](float xx, float yy) { return Circle(xx, yy, x, y, 3.2f); }, c, Around(x, y, 4, 4));
        px = x;
        py = y;
      }
    };
    plot(top1, 1.f, [](const Level& l) { return static_cast<float>(l.wins) / static_cast<float>(l.runs); });
    // A level without a win is plotted at 0, which also avoids dividing by zero.
    plot(top2, 3.f, [](const Level& l) { return l.wins ? static_cast<float>(l.stars) / static_cast<float>(l.wins) : 0.f; });
    // The legend.
    const float lx = right - 150.f * static_cast<float>(series.size() - i), ly = 18;
    // Entries are 150 pixels apart and end at the right edge: two series start at 1070 and 1220.
    p.Fill([=](float x, float y) { return Segment(x, y, lx, ly + 10, lx + 30, ly + 10, 2.f); }, c);
    Text(t, "aim off " + series[i].label, lx + 38, ly, 16, ink);
  }
  if (!WritePng(t, argv[1])) {
    std::fprintf(stderr, "difficulty_curve: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s\n", argv[1]);
  return 0;
}
