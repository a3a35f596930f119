// performance-report RESULTS_DIR REPORT.md PLOT.png: turns one run of scripts/bench into
// the performance report. RESULTS_DIR holds each benchmark program's JSON output
// (bench_<name>.json, Google Benchmark's format) and the `stats:` lines of the headless
// runs of boatgame (autoplay.txt: ten minutes of the whole game from the splash;
// level10.txt: ten minutes from level 10 on). The report has the machine (CPU model, cores,
// memory) and the date, a table of the figures against their goals, every benchmark's
// time, and the plot of a fight's frame cost against its number of enemy units (drawn here
// with stb_truetype and stb_image_write).
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Gathers all figures first, then draws the plot, then builds the Markdown in memory and writes it
// in one go. LoadBenchmarks fills a map keyed by base name, which Field queries with unit
// conversion, while ReadStats picks numbers out of the text logs. A value that is absent travels
// as an empty optional and ends up as "not measured yet" instead of stopping the run. ReadFile
// returns an empty string for a file it cannot open, and its callers rely on that. The plot comes
// before the text because the report links the image only if it was written.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// [SECTION] Figures

// A benchmark's name without the run's settings: "BM_X/level:10/min_time:3.000" and
// "BM_Y/iterations:1/repeats:25/manual_time" are "BM_X/level:10" and "BM_Y".
std::string BaseName(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  // The test is <= so that the last part, which has no slash after it, is still handled; it sets
  // end to size(), start becomes size() + 1 and the loop stops. An empty name makes one pass and
  // gives an empty result.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    // rfind with position 0 can match only at the start, so this is a prefix test. A setting that
    // is not listed here stays in the key, and lookups by the plain name would then miss the
    // benchmark.
    const bool setting = part.rfind("min_time:", 0) == 0 || part.rfind("iterations:", 0) == 0 ||
                         part.rfind("repeats:", 0) == 0 || part == "real_time" || part == "manual_time";
    if (!setting) out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

// Every benchmark of the run by its base name ("BM_LevelFightFrame/level:10"), from all
// the files.
std::map<std::string, json> LoadBenchmarks(const fs::path& dir) {
  std::map<std::string, json> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an
    // object, so the next line skips that file and the others still load.
    json doc = json::parse(ReadFile(entry.path()), nullptr, false);
    if (!doc.is_object() || !doc.contains("benchmarks")) continue;
    // Later entries overwrite earlier ones under the same key. Single repetitions share the key of
    // their median, which Google Benchmark lists after them, so the median is what remains. The
    // aggregate is keyed by run_name because its name ends in "_median", which would keep BaseName
    // from recognising the last setting.
    for (const json& b : doc["benchmarks"]) {
      // A failed benchmark leaves no entry, so it shows up as not measured rather than with a
      // meaningless time.
      if (b.value("error_occurred", false)) continue;
      // A benchmark run as repetitions stands for its median.
      if (b.value("run_type", "") == "iteration")
        out[BaseName(b.value("name", ""))] = b;
      else if (b.value("aggregate_name", "") == "median")
        out[BaseName(b.value("run_name", ""))] = b;
    }
  }
  return out;
}

// A benchmark's field (real_time, cpu_time or a counter) in `unit` (us, ms), if it ran.
std::optional<double> Field(const std::map<std::string, json>& runs, const std::string& name,
                            const std::string& field, const std::string& unit = "us") {
  auto it = runs.find(name);
  if (it == runs.end() || !it->second.contains(field)) return std::nullopt;
  double v = it->second[field].get<double>();
  // Only the two times are converted, by way of nanoseconds: 0.35 with time_unit "ms" is 350,000
  // ns, hence 350 in "us". Counters come back as stored and `unit` has no effect on them. A `unit`
  // other than "us" is treated as milliseconds.
  if (field == "real_time" || field == "cpu_time") {
    const std::string from = it->second.value("time_unit", "ns");
    const double toNs = from == "ns" ? 1 : from == "us" ? 1e3 : from == "ms" ? 1e6 : 1e9;
    v *= toNs / (unit == "us" ? 1e3 : 1e6);
  }
  return v;
}

// Figures from one headless run's log. `read` tells a log that was found and understood from one
// whose zeros are just the defaults.
struct Stats {
  double gameSeconds = 0, wallSeconds = 0, peakMiB = 0, medianMs = 0;
  bool read = false;
};

Stats ReadStats(const fs::path& file) {
  Stats s;
  const std::string text = ReadFile(file);
  std::smatch m;
  // The frame count is matched but not captured, so group 1 is the game time and group 2 the wall
  // time. The patterns must follow the wording of the `stats:` lines exactly; a missing file reads
  // as empty text, matches nothing and leaves `read` false.
  if (std::regex_search(text, m, std::regex(R"(stats: \d+ frames, ([\d.]+) game s, ([\d.]+) wall s)"))) {
    s.gameSeconds = std::stod(m[1]);
    s.wallSeconds = std::stod(m[2]);
    s.read = true;
  }
  if (std::regex_search(text, m, std::regex(R"(stats: frame time median ([\d.]+) ms)"))) s.medianMs = std::stod(m[1]);
  if (std::regex_search(text, m, std::regex(R"(stats: peak resident memory ([\d.]+) MiB)"))) s.peakMiB = std::stod(m[1]);
  return s;
}

// The precision is passed as an argument through the * in the format, so one format string serves
// every digit count.
std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Three significant figures, at most two decimals.
std::string Figure(double v) {
  // The size is judged without the sign, so negative values get the same digits: 123.4 gives
  // "123", 12.34 gives "12.3" and 1.234 gives "1.23".
  const double a = std::fabs(v);
  return Fixed(v, a >= 100 ? 0 : a >= 10 ? 1 : 2);
}

// [SECTION] The machine

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// /proc/meminfo counts in KiB, so two divisions by 1024 give GiB: 16384000 becomes 15.6. stod
// skips the padding before the number and stops at the unit after it. Without the file or the line
// the result is 0.
double MemoryGiB() {
  std::ifstream in("/proc/meminfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("MemTotal:", 0) == 0) return std::stod(line.substr(9)) / (1024.0 * 1024.0);
  return 0;
}

// The first two fields of /proc/loadavg are the averages over one and five minutes; the rest of
// the line is not read.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " / " + five;
}

// [SECTION] The plot

struct Canvas {
  int width, height;
  // Rows from the top down, three bytes per pixel with no padding between rows; stbi_write_png is
  // given the same layout. It starts out white.
  std::vector<unsigned char> rgb;
  // stb_truetype keeps a pointer into the font file's bytes instead of copying them, so fontData
  // must stay alive and unchanged for as long as this is used.
  stbtt_fontinfo font{};
  std::string fontData;

  Canvas(int w, int h) : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3, 255) {
    fontData = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Without the font the canvas still works: TextWidth returns 0 and Text draws nothing, so the
    // plot comes out without labels.
    if (!fontData.empty()) {
      const auto* data = reinterpret_cast<const unsigned char*>(fontData.data());
      stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0));
    }
  }

  void Blend(int x, int y, const unsigned char c[3], float a) {
    // Pixels outside the canvas are dropped here, which is why the drawing methods below loop over
    // their boxes without clipping.
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
    unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    // Mixes the colour over what is already there by coverage `a`: 30 over white at 0.5 gives
    // 142.5, stored as 143. Later drawing therefore covers earlier drawing.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(p[i] * (1 - a) + c[i] * a));
  }
  void Fill(int x0, int y0, int x1, int y1, const unsigned char c[3]) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Blend(x, y, c, 1);
  }
  // A line `thickness` pixels wide, its edges smoothed.
  void Line(double x0, double y0, double x1, double y1, const unsigned char c[3], double thickness) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    // The box reaches thickness + 1 beyond the ends, more than the thickness / 2 + 0.5 at which
    // coverage falls to 0, so no smoothed edge is cut off.
    const int minX = int(std::min(x0, x1) - thickness - 1), maxX = int(std::max(x0, x1) + thickness + 1);
    const int minY = int(std::min(y0, y1) - thickness - 1), maxY = int(std::max(y0, y1) + thickness + 1);
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) {
        // t is the pixel's projection on the segment, 0 at the start and 1 at the end. For a line
        // from (0,0) to (10,0), pixel (4,3) has t = 0.4 and distance 3; pixel (13,0) has t = 1.3,
        // clamped to 1, and distance 3 from the end. A line of zero length uses t = 0, which
        // avoids dividing by zero.
        double t = len > 0 ? ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (len * len) : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0)));
        // Coverage falls from 1 to 0 over one pixel across the edge: at thickness 2.5 it is full
        // up to 0.75 from the centre line and gone at 1.75.
        Blend(x, y, c, float(std::clamp(thickness / 2 + 0.5 - d, 0.0, 1.0)));
      }
  }
  void Dot(double cx, double cy, double r, const unsigned char c[3]) {
    // Same one-pixel edge as in Line: a radius of 5 is solid up to 4.5 from the centre and fades
    // out at 5.5.
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
      for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x)
        Blend(x, y, c, float(std::clamp(r + 0.5 - std::hypot(x - cx, y - cy), 0.0, 1.0)));
  }
  double TextWidth(const std::string& text, float px) {
    if (fontData.empty()) return 0;
    const float scale = stbtt_ScaleForPixelHeight(&font, px);
    double w = 0;
    for (char ch : text) {
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&font, ch, &advance, &lsb);
      w += advance * scale;
    }
    return w;
  }
  // Text with its baseline at y, starting at x (align 0), centred (0.5) or ending there (1).
  void Text(const std::string& text, double x, double y, float px, const unsigned char c[3], double align = 0) {
    if (fontData.empty()) return;
    const float scale = stbtt_ScaleForPixelHeight(&font, px);
    // Shifts the start left by a share of the width: text 200 wide, centred on 475, starts at 375.
    double pen = x - align * TextWidth(text, px);
    // One glyph is drawn per byte, so labels must be ASCII; this is why the plot says "us" where
    // the report says "µs".
    for (char ch : text) {
      int w = 0, h = 0, ox = 0, oy = 0;
      unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, scale, scale, ch, &w, &h, &ox, &oy);
      // ox and oy place the bitmap relative to the pen and the baseline, with oy negative for the
      // part above it. A space has no pixels and skips these loops, yet its advance still moves
      // the pen.
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) Blend(int(pen) + ox + i, int(y) + oy + j, c, bitmap[j * w + i] / 255.0f);
      stbtt_FreeBitmap(bitmap, nullptr);
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&font, ch, &advance, &lsb);
      // The pen keeps its fraction and is cut to a whole pixel only when drawing, so rounding does
      // not add up along the text.
      pen += advance * scale;
    }
  }
};

// Frame cost (µs) against units: the measured points joined, the line through the origin
// and the first point (what linear growth from it would cost), and the goals as marks.
bool DrawPlot(const std::vector<std::pair<double, double>>& points,
              const std::vector<std::pair<double, double>>& goals, const fs::path& file) {
  const unsigned char black[3] = {30, 30, 30}, grid[3] = {225, 225, 225}, blue[3] = {31, 100, 180},
                      grey[3] = {150, 150, 150}, red[3] = {200, 50, 40};
  Canvas c(900, 560);
  const double left = 90, right = 860, top = 60, bottom = 480;
  double maxUnits = 0, maxCost = 0;
  for (auto [u, t] : points) maxUnits = std::max(maxUnits, u), maxCost = std::max(maxCost, t);
  // The goals count towards the range too, so their marks fit on the plot even when the measured
  // costs are far lower or absent.
  for (auto [u, t] : goals) maxUnits = std::max(maxUnits, u), maxCost = std::max(maxCost, t);
  // Rounds up to the next grid line, and the 0.01 forces one more when the maximum already lies on
  // one: 100 units give ceil(5.01) * 20 = 120. This leaves room at the right for the last point's
  // label.
  maxUnits = std::ceil(maxUnits / 20 + 0.01) * 20;
  // A coarser step for higher costs keeps the number of grid lines readable. A maximum of 1,000
  // takes step 100 and an axis up to 1,100; 1,300 takes step 250 and an axis up to 1,500.
  const double step = maxCost > 1000 ? 250 : maxCost > 400 ? 100 : 50;
  maxCost = std::ceil(maxCost / step + 0.01) * step;
  auto X = [&](double u) { return left + (right - left) * u / maxUnits; };
  // Pixel rows count downwards, so cost is subtracted from the bottom edge: with an axis up to
  // 1,100, a cost of 550 lands at 480 - 210 = 270.
  auto Y = [&](double t) { return bottom - (bottom - top) * t / maxCost; };

  // The grid goes first, then the axes, the dashed line, the measurements and the goals, so that
  // what matters most is painted on top.
  for (double t = 0; t <= maxCost + 1e-9; t += step) {
    c.Line(left, Y(t), right, Y(t), grid, 1);
    c.Text(Fixed(t, 0), left - 10, Y(t) + 5, 15, black, 1);
  }
  for (double u = 0; u <= maxUnits + 1e-9; u += 20) {
    c.Line(X(u), top, X(u), bottom, grid, 1);
    c.Text(Fixed(u, 0), X(u), bottom + 22, 15, black, 0.5);
  }
  c.Line(left, top, left, bottom, black, 1.5);
  c.Line(left, bottom, right, bottom, black, 1.5);
  c.Text("Headless frame of a fight against its enemy units", (left + right) / 2, 35, 20, black, 0.5);
  c.Text("enemy units", (left + right) / 2, bottom + 50, 16, black, 0.5);
  c.Text("frame (us)", 12, top - 12, 16, black);

  if (!points.empty()) {
    // The first point must have a unit count above 0. With 88 µs at 11 units the slope is 8 µs per
    // unit, so the dashed line passes 800 µs at 100 units; measurements above it grow faster than
    // linearly. Each dash covers 4 units and is followed by a gap of 4.
    const double perUnit = points.front().second / points.front().first;
    for (double u = 0; u < maxUnits; u += 8)  // dashed: linear growth from the first point
      c.Line(X(u), Y(perUnit * u), X(std::min(u + 4, maxUnits)), Y(perUnit * std::min(u + 4, maxUnits)), grey, 1.5);
  }
  // Starts at the second point and looks back, so no point or a single one draws no segment.
  for (std::size_t i = 1; i < points.size(); ++i)
    c.Line(X(points[i - 1].first), Y(points[i - 1].second), X(points[i].first), Y(points[i].second), blue, 2.5);
  for (auto [u, t] : points) {
    c.Dot(X(u), Y(t), 5, blue);
    c.Text(Fixed(t, 0), X(u) + 8, Y(t) - 8, 14, blue);
  }
  for (auto [u, t] : goals) {
    c.Line(X(u) - 9, Y(t), X(u) + 9, Y(t), red, 2.5);
    c.Text("goal", X(u) + 12, Y(t) + 5, 13, red);
  }
  // Legend.
  c.Line(left + 20, top + 15, left + 50, top + 15, blue, 2.5);
  c.Text("measured", left + 58, top + 20, 14, black);
  c.Line(left + 150, top + 15, left + 180, top + 15, grey, 1.5);
  c.Text("linear from the first point", left + 188, top + 20, 14, black);
  // The last argument is the length of a row in bytes. stb returns 0 on failure, which becomes
  // false here.
  return stbi_write_png(file.string().c_str(), c.width, c.height, 3, c.rgb.data(), c.width * 3) != 0;
}

// [SECTION] The report

struct Row {
  // One line of the figures table. `value` is empty when the benchmark or log gave nothing, and
  // `met` is shown only when `goal` has text.
  std::string what;
  std::optional<double> value;
  std::string unit;
  std::string goal;  // empty: no goal
  bool met = true;
};

std::string Cell(const Row& r) { return r.value ? Figure(*r.value) + " " + r.unit : "not measured yet"; }

}  // namespace

// Returns 2 for wrong usage and 1 when the notes cannot be read or the report or plot cannot be
// written. Missed goals do not affect the exit code; they appear only in the table.
int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: performance-report RESULTS_DIR REPORT.md PLOT.png [NOTES.md]\n");
    return 2;
  }
  const fs::path dir = argv[1], report = argv[2], plot = argv[3];
  // Notes written by hand (what each miss was and what was done), appended as they are.
  const std::string notes = argc == 5 ? ReadFile(argv[4]) : std::string();
  // ReadFile gives the same empty string for an unreadable file and an empty one, so both are
  // refused, before anything is written.
  if (argc == 5 && notes.empty()) {
    std::fprintf(stderr, "performance-report: cannot read the notes %s\n", argv[4]);
    return 1;
  }
  const auto runs = LoadBenchmarks(dir);
  const Stats autoplay = ReadStats(dir / "autoplay.txt"), level10 = ReadStats(dir / "level10.txt"),
              withBackend = ReadStats(dir / "autoplay-backend.txt");

  std::vector<Row> rows;
  // `goal` is only the text shown, while `below` and `atLeast` decide the result, so a change to a
  // goal must touch both. `below` is strict and `atLeast` is inclusive: exactly 100 misses "< 100
  // µs", exactly 1,000 meets "≥ 1,000×".
  auto add = [&](std::string what, std::optional<double> v, std::string unit, std::string goal = "",
                 std::optional<double> below = std::nullopt, std::optional<double> atLeast = std::nullopt) {
    Row r{std::move(what), v, std::move(unit), std::move(goal)};
    // A figure that was not measured counts as missed if it has a goal; the checks below need a
    // value and cannot turn that back.
    if (!v) r.met = false;
    if (v && below) r.met = *v < *below;
    if (v && atLeast) r.met = *v >= *atLeast;
    rows.push_back(r);
  };
  // These names must equal what BaseName leaves of the benchmark's full name, or the figure is
  // reported as not measured.
  const auto fight = [&](const std::string& arg) { return Field(runs, "BM_LevelFightFrame/level:" + arg, "real_time"); };
  const auto units = [&](int n) { return Field(runs, "BM_UnitFightFrame/units:" + std::to_string(n), "real_time"); };
  add("Headless frame, level-1 fight (1 unit)", fight("1"), "µs");
  add("Headless frame, level-5 fight (5 units)", fight("5"), "µs");
  add("Headless frame, level-10 fight (11 units)", fight("10"), "µs", "< 100 µs", 100.0);
  add("Headless frame, 25 units", units(25), "µs");
  add("Headless frame, 50 units", units(50), "µs", "< 400 µs", 400.0);
  add("Headless frame, 100 units", units(100), "µs", "< 1,000 µs", 1000.0);
  // The ratios need all three measurements; if one is absent, both growth rows are left out.
  if (units(25) && units(50) && units(100)) {
    // `below` is a strict test, so the tiny margin lets a ratio of exactly 2 meet "≤ 2": 180 µs
    // growing to 360 µs passes.
    add("Growth, 25 → 50 units (frame cost ratio)", *units(50) / *units(25), "×", "≤ 2 (linear)", 2.0 + 1e-9);
    add("Growth, 50 → 100 units (frame cost ratio)", *units(100) / *units(50), "×", "≤ 2 (linear)", 2.0 + 1e-9);
  }
  // Game time over wall time: 600 s played in 0.5 s is 1,200×. The test for a positive wall time
  // keeps a run logged as 0 s from dividing by zero.
  add("Headless speed, level-10-on autoplay (game s per wall s)",
      level10.read && level10.wallSeconds > 0 ? std::optional(level10.gameSeconds / level10.wallSeconds) : std::nullopt,
      "×", "≥ 1,000×", std::nullopt, 1000.0);
  add("Headless frame, main menu", Field(runs, "BM_MainMenuFrame", "real_time"), "µs", "< 50 µs", 50.0);
  add("Headless frame, player selection", Field(runs, "BM_PlayerSelectionFrame", "real_time"), "µs", "< 50 µs", 50.0);
  add("Start-up to an interactive main menu, new process, no splash wait",
      Field(runs, "BM_ProcessStartUpToMainMenu", "real_time", "ms"), "ms", "< 100 ms", 100.0);
  add("Start-up to an interactive main menu, in process (engine built to menu)",
      Field(runs, "BM_StartUpToMainMenu", "real_time", "ms"), "ms");
  add("Peak resident memory, ten minutes of headless autoplay from the splash, backend unreachable",
      autoplay.read ? std::optional(autoplay.peakMiB) : std::nullopt, "MiB");
  add("Peak resident memory, ten minutes of headless autoplay against boatgame-backend (its demo house ads and videos)",
      withBackend.read ? std::optional(withBackend.peakMiB) : std::nullopt, "MiB", "< 64 MiB", 64.0);
  add("Peak resident memory, ten minutes of the headless game with house ads whose videos are 720p",
      Field(runs, "BM_PeakMemoryOfTheHeadlessGame", "peak_rss_mib"), "MiB", "< 64 MiB", 64.0);
  // Rows appear in the order they are added, and the labels starting with "…" refer back to the
  // rows before them, so these must stay together.
  add("… the same run's peak when the first house-ad video came up",
      Field(runs, "BM_PeakMemoryOfTheHeadlessGame", "peak_rss_before_video_mib"), "MiB");
  add("… the same with an interstitial house-ad video (720p) shown every minute",
      Field(runs, "BM_PeakMemoryWithInterstitialVideos", "peak_rss_mib"), "MiB", "< 64 MiB", 64.0);
  // The first string is the middle of a benchmark name: "MainMenu" becomes "BM_MainMenuInAWindow".
  // The second is the wording in the table.
  const std::pair<const char*, const char*> scenes[] = {
      {"LevelTenFight", "level-10 fight"}, {"MainMenu", "main menu"}, {"HouseAdVideo", "house-ad video over the menu"}};
  for (auto [scene, labelText] : scenes) {
    const std::string name = std::string("BM_") + scene + "InAWindow", label = labelText;
    // These are counters, which Field does not convert, so the benchmark must already store them
    // in milliseconds.
    add("Window 1280×720, " + label + ": median frame", Field(runs, name, "median_ms"), "ms");
    add("Window 1280×720, " + label + ": 99th percentile", Field(runs, name, "p99_ms"), "ms");
    add("Window 1280×720, " + label + ": worst after warm-up", Field(runs, name, "worst_ms"), "ms");
    add("Window 1280×720, " + label + ": engine's share of the median", Field(runs, name, "engine_median_ms"), "ms");
    add("Window 1280×720, " + label + ": GL driver's share of the median", Field(runs, name, "gl_median_ms"), "ms");
  }
  add("House-ad start-up to all seven formats ready, 50 projects, every creative fresh in the cache (loopback backend)",
      Field(runs, "BM_HouseAdStartUp/50", "real_time", "ms"), "ms");
  add("Video player alone, 720p played in real time: longest main-thread frame",
      Field(runs, "BM_Play720pInRealTime", "frame_ms_max"), "ms");
  add("Video player alone, 720p played in real time: share of a core (decoder thread included)",
      Field(runs, "BM_Play720pInRealTime", "cpu_share"), "");

  std::vector<std::pair<double, double>> points;
  // The level-10 fight stands in as the point for 11 units. Sizes that were not measured are left
  // out, and the plot then joins the neighbours that remain.
  for (int n : {11, 25, 50, 100}) {
    std::optional<double> v = n == 11 ? fight("10") : units(n);
    if (v) points.emplace_back(n, *v);
  }
  // The goal marks repeat the limits of the 50-unit and 100-unit rows above and must be changed
  // along with them. A failed plot does not stop the report; it drops the image link and makes the
  // exit code 1.
  const bool plotted = DrawPlot(points, {{50, 400}, {100, 1000}}, plot);

  std::ostringstream md;
  char date[64];
  std::time_t now = std::time(nullptr);
  // gmtime gives the time in UTC, as the literal "UTC" in the format says.
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  md << "# Performance\n\n"
     << "Written by `scripts/bench` (release build) on " << date << ".\n\n"
     << "Machine: " << CpuModel() << ", " << std::thread::hardware_concurrency() << " cores, "
     << Fixed(MemoryGiB(), 1) << " GiB of memory; load average " << LoadAverage()
     << " (1 / 5 minutes) when the report was written. Timings on a shared machine are noisy: compare\n"
     << "builds by runs taken in turn, not against this table alone.\n\n"
     << "| Figure | Value | Goal | |\n|---|---|---|---|\n";
  for (const Row& r : rows)
    md << "| " << r.what << " | " << Cell(r) << " | " << (r.goal.empty() ? "" : r.goal) << " | "
       << (r.goal.empty() ? "" : r.met ? "met" : "missed") << " |\n";
  md << "\nHeadless frames are the whole frame but drawing (logic, one physics step of 0.02 s with its\n"
        "collision callbacks, animation, UI layout), measured by bench_gameplay and bench_screens. The\n"
        "headless speed is the game seconds per wall second of `boatgame --headless --autoplay --level 10\n"
        "--seed 7 --seconds 600 --stats` (frames of 1/60 s, the fights of level 10 on with their result\n"
        "screens); the autoplay's peak memory is that of `boatgame --headless --autoplay --seed 7 --seconds 600\n"
        "--stats`.\n"
        "The window figures (bench_window) are 600 unpaced frames after 120 of warm-up, drawn through SDL's\n"
        "offscreen driver (EGL, Mesa's llvmpipe); the GL driver's share is the time in the device's calls\n"
        "and the buffer swap, the engine's the rest of the frame.\n";
  md << "The memory goal is the whole headless game's with house ads and video: the same autoplay against\n"
        "boatgame-backend (the development server: every service answers, the house-ad engine downloads its\n"
        "demo creatives and the game shows them, videos included), and bench_memory, the same game in process\n"
        "against a backend of the benchmark's serving photo-like PNGs and a 720p H.264 clip as every video;\n"
        "bench_memory_interstitial plays it again and shows an interstitial house-ad video once a minute\n"
        "(the automatic player's ten minutes meet none of their own).\n"
        "The autoplay without a backend runs nothing past the start-up's failed requests. The house-ad video\n"
        "in the window is a 720p video on a raw image filling a canvas over the main menu.\n";
  md << "What each benchmark measures, the profiles behind the figures and what was changed for them:\n"
        "bench/README.md.\n";
  md << "\n## Frame cost against enemy units\n\n";
  // The link is the bare file name, so the image shows only if the plot lies in the same directory
  // as the report.
  if (plotted) md << "![Headless frame cost against enemy units](" << plot.filename().string() << ")\n\n";
  md << "| Units |";
  for (auto [u, t] : points) md << " " << Fixed(u, 0) << " |";
  md << "\n|---|";
  // Markdown needs one separator cell per column, so this loop must add as many as the header row
  // has points, besides the one for the row titles.
  for (std::size_t i = 0; i < points.size(); ++i) md << "---|";
  md << "\n| Frame (µs) |";
  for (auto [u, t] : points) md << " " << Figure(t) << " |";
  md << "\n| Per unit (µs) |";
  // Under linear growth this row stays level: 88 µs at 11 units is 8.00 per unit, 1,000 µs at 100
  // units is 10.0. main adds no point with 0 units, so the division is sound.
  for (auto [u, t] : points) md << " " << Figure(t / u) << " |";
  // The blank line before the notes ends the table; without it their first line would be taken as
  // another row.
  if (!notes.empty()) md << "\n\n" << notes;
  md << "\n\n## Every benchmark\n\n| Benchmark | Wall | CPU |\n|---|---|---|\n";
  // The map sorts by name as text, so level:10 comes before level:5. Times keep the benchmark's
  // own unit here, unlike the figures that pass through Field.
  for (const auto& [name, b] : runs) {
    const std::string unit = b.value("time_unit", "ns");
    md << "| `" << name << "` | " << Figure(b.value("real_time", 0.0)) << " " << unit << " | "
       << Figure(b.value("cpu_time", 0.0)) << " " << unit << " |\n";
  }
  std::ofstream out(report, std::ios::binary);
  out << md.str();
  // A path that could not be opened also leaves the stream in a failed state, so this one check
  // covers opening as well as the write above.
  if (!out) {
    std::fprintf(stderr, "performance-report: cannot write %s\n", report.string().c_str());
    return 1;
  }
  return plotted ? 0 : 1;
}
