/*
 * Checks the engine's contact with the operating system: stored preferences, file reading and
 * replacement, resource lookup, picture decoding, web addresses and file ages. Real temporary
 * folders, links, FIFOs and child processes are used, so results depend on actual system
 * behaviour. Most file tests lay out a folder, call the engine, then compare both the returned
 * value or error and what is left on disk. The static interfaces, such as PlayerPrefs, Resources
 * and Application, are used while a Harness is alive, and two harnesses in turn on one dataDir act
 * as a restart. Folders are removed on a test's last lines, so an ASSERT that stops a test early
 * leaves its folder behind.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"

namespace fs = std::filesystem;
using engine::Harness;

namespace {
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}
// A failed read gives an empty text instead of stopping the test, which lets the OpenURL test poll
// for a file that does not exist yet.
std::string ReadText(const fs::path& p) { return engine::ReadFile(p, engine::FileKind::SettingsAsset).value_or(""); }
// Sorted because directory iteration has no defined order, so callers can compare the result with
// a sorted list.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
// A pid that no process has: a child that has ended and been reaped.
pid_t EndedPid() {
  pid_t child = fork();
  // The child leaves through _exit so that it runs none of the exit handlers and flushes none of
  // the stream buffers it inherited from the test process.
  if (child == 0) _exit(0);
  int status = 0;
  // Reaping is needed: an ended child that nobody has waited for keeps its pid as a zombie, and a
  // check for a living process would still find it.
  waitpid(child, &status, 0);
  return child;
}
}  // namespace

TEST(Platform, PreferencesSurviveARestart) {
  fs::path dir = engine::MakeTempFolder();
  {
    // The braces end this harness before the next one opens the same folder, so the second block
    // sees what a fresh start loads.
    Harness h(engine::EngineDef{.dataDir = dir});
    engine::PlayerPrefs::SetInt("ConsentGiven", 2);
    // The quotes inside the name must be escaped when written and unescaped when read for the text
    // to come back equal.
    engine::PlayerPrefs::SetString("Name", "Ann \"the\" Gunner");
    engine::PlayerPrefs::SetFloat("Volume", 0.25f);
  }
  {
    Harness h(engine::EngineDef{.dataDir = dir});
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ConsentGiven"), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetString("Name"), "Ann \"the\" Gunner");
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Volume"), 0.25f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Missing", 7), 7);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Name", 3), 3) << "a value of another kind reads as the fallback";
    engine::PlayerPrefs::DeleteKey("ConsentGiven");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ConsentGiven"));
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left behind";
  fs::remove_all(dir);
}

TEST(Platform, PreferencesThatAreNotAnObjectOfPlainValuesAreSetAsideAndStartEmpty) {
  struct Case {
    const char* label;
    std::string text;
    const char* why;
  };
  // Several cases place a good ConsentGiven before the bad part, so a loader that kept what it had
  // read up to the fault would fail the HasKey check. In the last case the padding alone is as
  // long as the cap, and the JSON around it takes the file over.
  const Case cases[] = {
      {"damaged text", "{\"ConsentGiven\": 1, ", "not valid JSON"},
      {"a list of numbers", "[1, 2, 3, 4]", "not a JSON object"},
      {"a text", "\"ConsentGiven\"", "not a JSON object"},
      {"a nested object", R"({"ConsentGiven": 1, "Extra": {"a": 1}})", "\"Extra\" is not a number or a text"},
      {"a list value", R"({"ConsentGiven": 1, "Extra": [1]})", "\"Extra\" is not a number or a text"},
      {"a truth value", R"({"ConsentGiven": 1, "Extra": true})", "\"Extra\" is not a number or a text"},
      {"more than the cap", "{\"ConsentGiven\": 1, \"Pad\": \"" + std::string(engine::MaxFileBytes(engine::FileKind::Preferences), 'x') + "\"}", "allowed for a preferences file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path dir = engine::MakeTempFolder();
    WriteText(dir / "preferences.json", c.text);
    {
      Harness h(engine::EngineDef{.dataDir = dir});
      EXPECT_FALSE(engine::PlayerPrefs::HasKey("ConsentGiven")) << "nothing of a refused file loads";
      EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "unreadable"));
      EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, c.why));
      EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "preferences.json.unreadable"));
      // Setting a value after the refusal makes a new preferences.json, which the folder listing
      // below expects next to the file set aside.
      engine::PlayerPrefs::SetInt("Fresh", 1);
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"preferences.json", "preferences.json.unreadable"}));
    // Read as another kind because the last case is longer than the preferences cap; this kind's
    // cap has to be large enough for that text, or value() throws.
    EXPECT_EQ(engine::ReadFile(dir / "preferences.json.unreadable", engine::FileKind::InputScript).value(), c.text)
        << "the refused file is kept as it was";
    {
      Harness h(engine::EngineDef{.dataDir = dir});
      EXPECT_EQ(engine::PlayerPrefs::GetInt("Fresh"), 1) << "the new file loads at the next start";
    }
    fs::remove_all(dir);
  }
}

TEST(Platform, SetFileAsideNeverReplacesAFileKeptEarlier) {
  fs::path dir = engine::MakeTempFolder();
  for (const char* text : {"first", "second", "third"}) {
    // The file has to be written anew in each round, since the call below moves it away. The kept
    // names then run from the plain suffix to -2 and -3, oldest first.
    WriteText(dir / "SavedGame.json", text);
    ASSERT_TRUE(engine::SetFileAside(dir / "SavedGame.json", "unreadable"));
  }
  EXPECT_EQ(ReadText(dir / "SavedGame.json.unreadable"), "first");
  EXPECT_EQ(ReadText(dir / "SavedGame.json.unreadable-2"), "second");
  EXPECT_EQ(ReadText(dir / "SavedGame.json.unreadable-3"), "third");
  // The third round already moved the file away, so there is nothing under this name and the call
  // must report that instead of succeeding.
  auto missing = engine::SetFileAside(dir / "SavedGame.json", "unreadable");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  fs::remove_all(dir);
}

TEST(Platform, ReadFileReadsOnlyRegularFilesUpToTheCapOfTheirKind) {
  fs::path dir = engine::MakeTempFolder();
  // Taken from the engine so that the two boundary files follow the cap: exactly cap bytes must
  // read and cap + 1 must not. The expected message below still names 1 MiB, so a changed cap also
  // needs a changed text there.
  const std::size_t cap = engine::MaxFileBytes(engine::FileKind::SaveFile);
  WriteText(dir / "plain.json", "{}");
  WriteText(dir / "at-cap.json", std::string(cap, ' '));
  WriteText(dir / "over-cap.json", std::string(cap + 1, ' '));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // Links are followed before the kind of file is judged: this one must be refused for the device
  // it leads to, while the link to plain.json must read.
  fs::create_symlink("/dev/zero", dir / "link-to-zero");
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  fs::create_symlink(dir / "plain.json", dir / "link-to-plain");
  struct Case {
    fs::path path;
    std::size_t size;  // when read
    const char* error;  // when refused
  };
  const Case cases[] = {
      {dir / "plain.json", 2, nullptr},
      {dir / "at-cap.json", cap, nullptr},
      {dir / "link-to-plain", 2, nullptr},  // a link to a plain file reads as the file
      {dir / "over-cap.json", 0, "more than the 1 MiB allowed for a save file"},
      {dir / "fifo", 0, "a save file must be a regular file, not a FIFO"},  // no writer: must not wait for one
      {dir / "link-to-fifo", 0, "not a FIFO"},
      {"/dev/zero", 0, "not a character device"},  // endless
      {dir / "link-to-zero", 0, "not a character device"},
      {dir / "folder", 0, "not a directory"},
      {dir / "missing.json", 0, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto read = engine::ReadFile(c.path, engine::FileKind::SaveFile);
    if (!c.error) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(read->size(), c.size);
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find(c.error), std::string::npos) << read.error().message;
    // For a link this is the path the caller passed in, not the path of its target.
    EXPECT_NE(read.error().message.find(c.path.string()), std::string::npos) << "the error names the file";
  }
  EXPECT_EQ(engine::ReadFile(dir / "missing.json", engine::FileKind::SaveFile).error().code,
            std::errc::no_such_file_or_directory);
  // The same file of one byte over the save file cap is accepted here, so the limit has to come
  // from the kind argument and not from one shared constant.
  EXPECT_TRUE(engine::ReadFile(dir / "over-cap.json", engine::FileKind::SettingsAsset)) << "each kind has its own cap";
  fs::remove_all(dir);
}

TEST(Platform, AtomicWriteReplacesWholeOrReportsAnError) {
  fs::path dir = engine::MakeTempFolder();
  fs::path file = dir / "SavedGame.json";
  EXPECT_TRUE(engine::WriteFileAtomically(file, "first"));
  // The second write goes over an existing file, which must be replaced and not appended to or
  // refused.
  EXPECT_TRUE(engine::WriteFileAtomically(file, "second"));
  EXPECT_EQ(ReadText(file), "second");
  // The parent folder does not exist, and the writer must report that instead of creating it.
  auto err = engine::WriteFileAtomically(dir / "missing" / "x.json", "data");
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().message.find("cannot create"), std::string::npos);
  EXPECT_EQ(err.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadText(file), "second");
  fs::remove_all(dir);
}

TEST(Platform, AtomicWriteNeverWritesThroughAPlantedLink) {
  fs::path dir = engine::MakeTempFolder();
  fs::path outside = engine::MakeTempFolder();
  WriteText(outside / "victim", "untouched");
  // Links at every name a counter-based temporary name could take in this process.
  for (int n = 0; n < 256; ++n)
    fs::create_symlink(outside / "victim",
                       dir / (".SavedGame.json.tmp" + std::to_string(getpid()) + "_" + std::to_string(n)));
  // Repeated so that a writer counting up its temporary names would meet several of the links. If
  // it opened one of them and followed it, "progress" would land in the victim file, which is
  // compared next.
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(engine::WriteFileAtomically(dir / "SavedGame.json", "progress"));
  EXPECT_EQ(ReadText(outside / "victim"), "untouched");
  EXPECT_EQ(ReadText(dir / "SavedGame.json"), "progress");
  // 256 links plus SavedGame.json make 257 names; one more would be a leftover temporary file, one
  // fewer a link that was removed.
  EXPECT_EQ(Names(dir).size(), 257u) << "no temporary file is left beside the links";
  fs::remove_all(dir);
  fs::remove_all(outside);
}

TEST(Platform, TemporaryFilesOfKilledWritersAreRemovedAtBoot) {
  fs::path dir = engine::MakeTempFolder();
  const std::string dead = std::to_string(EndedPid());
  const std::string alive = std::to_string(getppid());
  // Left by killed writers: removed (the counter-named form of older builds too).
  WriteText(dir / (".SavedGame.json.tmp" + dead + "_00ab12cd34ef5678"), "partial");
  WriteText(dir / (".preferences.json.tmp" + dead + "_3"), "partial");
  // Kept: a writer still running, files of other naming, a link, the real files.
  const std::vector<std::string> kept = {
      ".SavedGame.json.tmp" + alive + "_00ab12cd34ef5678",
      ".SavedGame.json.tmp" + dead + "_notes",
      ".link.tmp" + dead + "_1",
      ".tmp" + dead + "_1",
      "SavedGame.json",
      "SavedGame.json.tmp" + dead + "_1",
  };
  // The link's name is skipped because WriteText would create a regular file there, and the link
  // could then not be made.
  for (const std::string& name : kept)
    if (name != ".link.tmp" + dead + "_1") WriteText(dir / name, "keep");
  fs::create_symlink(dir / "SavedGame.json", dir / (".link.tmp" + dead + "_1"));
  {
    // Starting the harness boots the engine on this folder, and the sweep happens during that
    // boot. The count of 2 covers just the two files written as partial.
    Harness h(engine::EngineDef{.dataDir = dir});
    EXPECT_TRUE(h.log().Contains(engine::LogLevel::Info, "Removed 2 temporary file(s)"));
  }
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir), expected);
  // A direct second sweep must find nothing more, which also shows that the kept files are not
  // merely left for a later pass.
  EXPECT_EQ(engine::RemoveStaleTemporaryFiles(dir), 0);
  fs::remove_all(dir);
}

TEST(Log, ExcerptCutsLongInputWithoutSplittingACharacter) {
  // The limit counts bytes of the original text, and the appended note with the full length comes
  // on top of it. With "abéé", 6 bytes, a limit of 3 would end after the first byte of é, so the
  // cut moves back to 2; a limit of 4 ends exactly after é and stays.
  const struct {
    std::string text;
    std::size_t max;
    std::string excerpt;
  } cases[] = {
      {"short", 40, "short"},
      {std::string(40, 'a'), 40, std::string(40, 'a')},
      {std::string(41, 'a'), 40, std::string(40, 'a') + "... (41 bytes)"},
      {"ab\xc3\xa9\xc3\xa9", 3, "ab... (6 bytes)"},  // "abéé": the cut falls inside the first é
      {"ab\xc3\xa9\xc3\xa9", 4, "ab\xc3\xa9... (6 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Excerpt(c.text, c.max), c.excerpt) << c.text;
}

// The digest is expected as 64 lower-case hexadecimal digits. Both inputs fit into one block with
// their padding, so hashing over several blocks is not exercised here.
TEST(Platform, Sha256KnownValues) {
  EXPECT_EQ(engine::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(engine::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Platform, SeededRandomRepeatsAndRangesHoldTheirBounds) {
  engine::RandomGenerator a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    int v = a.Range(4, 7);
    EXPECT_EQ(v, b.Range(4, 7));
    EXPECT_GE(v, 4);
    EXPECT_LT(v, 7) << "the upper bound of an integer range is exclusive";
    float f = a.Range(1.5f, 2.5f);
    // The value is dropped, but the draw is needed: it moves b on by the same step as a, without
    // which the next integers of the two generators would no longer match.
    b.Range(1.5f, 2.5f);
    EXPECT_GE(f, 1.5f);
    EXPECT_LE(f, 2.5f);
  }
  // An empty range gives its lower bound, so callers may pass equal bounds, for instance when
  // picking from nothing.
  EXPECT_EQ(a.Range(3, 3), 3);
}

TEST(Platform, ResourcesOverlayIsSearchedFirstAndPathsStayInside) {
  fs::path overlay = engine::MakeTempFolder();
  fs::path shipped = engine::MakeTempFolder();
  WriteText(shipped / "Game/Other.json", R"({"from": "shipped"})");
  // Placed next to the Game folder, so "../secret" would lead to a file that really exists. Its
  // refusal below therefore comes from the path check and not from a missing file.
  WriteText(shipped / "secret.json", "{}");
  Harness h(engine::EngineDef{.resourcesOverlay = overlay, .resourcesDir = shipped / "Game"});
  // The name is given without its extension, and since the overlay has no Other.json yet, the
  // search goes on to the shipped folder.
  EXPECT_EQ(engine::Resources::LoadSettingsText("Other").value(), R"({"from": "shipped"})");
  EXPECT_FALSE(engine::Resources::LoadSettingsText("../secret")) << "no way out of the resource folders";
  EXPECT_FALSE(engine::Resources::LoadSettingsText("/etc/passwd"));
  // The overlay is searched first.
  WriteText(overlay / "Other.json", R"({"from": "overlay"})");
  // The overlay file was added after the same name had already been loaded, so the folders must be
  // searched at each load and the earlier text not reused.
  EXPECT_EQ(engine::Resources::LoadSettingsText("Other").value(), R"({"from": "overlay"})");
  EXPECT_FALSE(engine::Resources::LoadSettingsText("Nothing/Here"));
  fs::remove_all(overlay);
  fs::remove_all(shipped);
}

TEST(Platform, MadePicturesAreMadeWhenLoadedAndHeldOnlyWhileInUse) {
  Harness h;
  int made = 0;
  // The maker counts its runs and fills the picture with that count, so a pixel later tells which
  // run produced it. A 2x2 picture of 4 bytes per pixel needs the 16 bytes assigned.
  engine::Resources::RegisterPictureMaker("Art/Badge", [&made] {
    ++made;
    auto p = std::make_shared<engine::Picture>();
    p->width = p->height = 2;
    p->rgba.assign(16, std::uint8_t(made));
    return p;
  });
  EXPECT_EQ(made, 0) << "nothing is made before it is loaded";
  std::shared_ptr<const engine::Picture> first = engine::Resources::LoadPicture("Art/Badge");
  ASSERT_NE(first, nullptr);
  // Compares pointers, not pixels: the second load must return the very same picture object.
  EXPECT_EQ(engine::Resources::LoadPicture("Art/Badge"), first) << "shared while it is held";
  EXPECT_EQ(made, 1);
  // Releases the last reference held by the test. If the engine kept an owning reference of its
  // own, the next load would return the old picture and made would stay 1.
  first.reset();
  std::shared_ptr<const engine::Picture> again = engine::Resources::LoadPicture("Art/Badge");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(made, 2) << "made again once nothing held it";
  EXPECT_EQ(again->rgba[0], 2);

  // A registered picture replaces the maker, and a maker a registered picture.
  auto fixed = std::make_shared<engine::Picture>();
  engine::Resources::RegisterPicture("Art/Badge", fixed);
  EXPECT_EQ(engine::Resources::LoadPicture("Art/Badge"), fixed);
  engine::Resources::RegisterPictureMaker("Art/Badge", [] { return nullptr; });
  EXPECT_EQ(engine::Resources::LoadPicture("Art/Badge"), nullptr);
  // Still 2, because neither the registered picture nor the maker that returns null ran the first
  // maker again.
  EXPECT_EQ(made, 2);
}

TEST(Platform, OpenURLSpawnsTheOpenerWithTheAddressAsOneArgument) {
  fs::path bin = engine::MakeTempFolder();
  fs::path record = bin / "opened.txt";
  WriteText(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied into a string before setenv, since changing the variable can invalidate the pointer
  // that getenv returned.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

  Harness h;
  // Refused before anything is spawned: only web addresses go to the opener.
  for (const char* refused : {"--help", "https://example.com/a b", "", "file:///etc/passwd", "FILE:/etc/passwd",
                              "javascript:alert(1)", "mailto:a@example.com", "httpx://example.com", "http",
                              "https", "/usr/bin/xterm", "smb://host/share"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(engine::Application::OpenURL(refused));
  }
  // The & and $( ) in this address mean something to a shell. They can reach the record unchanged
  // only if the address is handed over as a plain argument.
  EXPECT_TRUE(engine::Application::OpenURL("https://example.com/app?id=1&x=$(touch%20pwned)"));

  std::string text;
  // The opener runs as a separate process and the call does not wait for its output, so the record
  // is polled for up to 200 times 10 ms, about 2 seconds. Waiting here before the second address
  // is opened also keeps the two lines in order.
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = ReadText(record);
  }
  EXPECT_TRUE(engine::Application::OpenURL("HTTP://example.com/b")) << "the scheme is not case-sensitive";
  for (int i = 0; i < 200 && text.find("/b") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = ReadText(record);
  }
  // Restored before the checks, so that later tests in the same process get the original search
  // path even when these fail.
  setenv("PATH", oldPath.c_str(), 1);
  // The whole record is compared, so a line from one of the refused addresses would fail here too.
  EXPECT_EQ(text, "1|https://example.com/app?id=1&x=$(touch%20pwned)\n1|HTTP://example.com/b\n");
  EXPECT_FALSE(fs::exists(bin / "pwned"));
  fs::remove_all(bin);
}

TEST(Platform, ApplicationFacts) {
  Harness h(engine::EngineDef{.productName = "Boat Shooter", .version = "1.2"});
  EXPECT_EQ(engine::Application::productName(), "Boat Shooter");
  EXPECT_EQ(engine::Application::version(), "1.2");
  EXPECT_EQ(engine::Application::persistentDataPath(), h.dataDir());
  EXPECT_EQ(engine::DefaultDataFolder("Boat Shooter").filename(), "Boat Shooter");
  engine::Application::Quit();
  h.engine().Run(-1);  // returns at once: quit was asked for
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

namespace {
// A PNG that is only a signature and a header claiming the size: enough for the header
// check, nothing to decode.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  // PNG numbers are stored with the highest byte first: 16000, which is 0x3E80, becomes 00 00 3E
  // 80.
  auto be32 = [&png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char((v >> shift) & 0xff));
  };
  // The length of the header data: 4 bytes of width, 4 of height and the 5 bytes appended below.
  be32(13);
  png += "IHDR";
  be32(width);
  be32(height);
  // The length is given explicitly because the data contains zero bytes; without it the string
  // would end after the first two.
  png += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  be32(0);  // checksum, not checked by the decoder
  return png;
}
}  // namespace

TEST(Platform, PicturesDecodeWithinTheSizeCapsReadFromTheHeader) {
  // Two rows of three pixels. The second row has small, differing alpha values, so decoding that
  // multiplied colour by alpha or dropped alpha would not give these bytes back.
  const unsigned char rgba[2 * 3 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                         1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11, 12};
  std::string png;
  // Without captures the lambda converts to the plain function pointer the writer expects; the
  // target string travels through the context argument instead.
  auto append = [](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); };
  ASSERT_TRUE(stbi_write_png_to_func(append, &png, 3, 2, 4, rgba, 3 * 4));
  auto pic = engine::DecodePicture(png.data(), png.size());
  ASSERT_TRUE(pic) << pic.error().message;
  EXPECT_EQ((*pic)->width, 3);
  EXPECT_EQ((*pic)->height, 2);
  EXPECT_EQ((*pic)->rgba, std::vector<std::uint8_t>(std::begin(rgba), std::end(rgba)));

  struct Case {
    std::uint32_t width, height;
    const char* error;
  };
  // The second entry has few pixels in total, so the limit on a side must refuse it. 4096x4096
  // passes, and a single further row does not. An expected "damaged" means the size check let the
  // picture through to the decoder.
  const Case cases[] = {
      {16000, 16000, "16000x16000 pixels is more than"},  // 1 GiB of RGBA from a few bytes
      {engine::kMaxPictureSide + 1, 1, "is more than"},
      {4096, 4097, "is more than"},
      {4096, 4096, "damaged"},  // within the caps: decoding is tried (and fails on no data)
      {engine::kMaxPictureSide, 2048, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string bytes = PngHeader(c.width, c.height);
    auto refused = engine::DecodePicture(bytes.data(), bytes.size());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find(c.error), std::string::npos) << refused.error().message;
  }
  EXPECT_FALSE(engine::DecodePicture("not a picture", 13));
  // Pictures of other formats are refused unread, whatever the decoder could make of them.
  for (const std::string& other : {std::string("P5 2 2 255\n\1\2\3\4"), std::string("P5 55555555555555555555 2 255\n"),
                                  std::string("BM") + std::string(60, '\0'), std::string("GIF89a\1\0\1\0\0\0\0;")}) {
    auto refused = engine::DecodePicture(other.data(), other.size());
    ASSERT_FALSE(refused);
    // The whole message is compared, so these inputs must be turned away by their format and not
    // by a later error about size or damage.
    EXPECT_EQ(refused.error().message, "not a PNG or JPEG picture");
  }
}

TEST(Platform, AJpegHuffmanTableOfMoreThan256CodesIsRefusedBeforeDecoding) {
  // Start of image, then a Huffman table segment of 16 counts and their codes.
  auto jpeg = [](int countEach, const std::string& before) {
    std::string j = "\xff\xd8" + before;
    const std::size_t codes = std::size_t(countEach) * 16;
    // The length field counts its own 2 bytes, the table number and 16 counts, which make 17, and
    // the codes. For 17 of each length that is 2 + 17 + 272 = 291, stored as 01 23.
    const std::size_t length = 2 + 17 + codes;
    j += "\xff\xc4";
    j.push_back(char(length >> 8));
    j.push_back(char(length & 0xff));
    j.push_back('\x00');  // a DC table, number 0
    j += std::string(16, char(countEach));
    j += std::string(codes, '\x01');
    return j + "\xff\xd9";
  };
  struct Case {
    int countEach;
    std::string before;  // what comes between the start of image and the table
    bool refused;
  };
  // In the cases with an earlier segment, its length of 4 covers the length field and "ab". The
  // literal is split before "ab" because those letters would otherwise be read as further
  // hexadecimal digits of \x04, and explicit sizes keep the zero bytes.
  const Case cases[] = {
      {16, "", false},  // 256 codes: the most a table may have
      {17, "", true},   // 272
      {255, "", true},  // 4080: the decoder would write far past its table
      {17, std::string("\xff\xe0\x00\x04" "ab\x00\x13junk", 12), true},  // after padding the decoder skips
      {17, std::string("\xff\xe0\x00\x04" "ab\xff\xff", 8), true},     // after another segment and fill bytes
      {17, "\xff\xd9", false},  // after the end of the image: the decoder never reads it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.countEach) + " codes of each length after " + std::to_string(c.before.size()) + " bytes");
    const std::string bytes = jpeg(c.countEach, c.before);
    auto result = engine::DecodePicture(bytes.data(), bytes.size());
    ASSERT_FALSE(result);  // none of them is a whole picture
    // Every case fails to decode, so only the message tells whether the table check stopped it or
    // the picture got past that check.
    EXPECT_EQ(result.error().message.find("Huffman table of") != std::string::npos, c.refused) << result.error().message;
  }
}

TEST(Platform, APngChunkClaimingMoreBytesThanTheFileHasIsRefusedBeforeDecoding) {
  // The decoder would grow its buffer to the claimed length first: 2 GiB for this file.
  auto withChunk = [](std::uint32_t length, const std::string& type, const std::string& data) {
    std::string png = PngHeader(4, 3);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char((length >> shift) & 0xff));
    return png + type + data;
  };
  struct Case {
    std::uint32_t length;
    const char* type;
    const char* error;
  };
  // The first two lengths do not fit a signed 32-bit number, so the comparison must be made
  // unsigned or wider; otherwise they would turn negative and seem to fit. The last two mark the
  // boundary: 7 of 6 bytes is refused, 6 of 6 passes on to the decoder.
  const Case cases[] = {
      {0x80000000u, "IDAT", "its IDAT chunk claims 2147483648 bytes of the 6 left"},
      {0xffffffffu, "tEXt", "its tEXt chunk claims 4294967295 bytes"},
      {7, "IDAT", "its IDAT chunk claims 7 bytes of the 6 left"},
      {6, "IDAT", "damaged"},  // the data is all there: the decoder judges it (and fails)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string bytes = withChunk(c.length, c.type, "xxxxxx");
    auto refused = engine::DecodePicture(bytes.data(), bytes.size());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find(c.error), std::string::npos) << refused.error().message;
  }
}

TEST(Platform, FileAgeCountsFromTheBirthTimeWhereTheFileSystemKeepsOneElseTheLastChange) {
  Harness h;
  const fs::path file = h.dataDir() / "creative.png";
  WriteText(file, "x");
  // Stamped 200 hours back as its last change: only file systems without birth times go by it.
  const auto back = std::chrono::system_clock::now() - std::chrono::hours(200);
  // The system call takes whole seconds and the remaining nanoseconds separately, so the time is
  // first turned into one nanosecond count and then divided.
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(back.time_since_epoch());
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(sinceEpoch.count() / 1000000000);
  times[0].tv_nsec = times[1].tv_nsec = long(sinceEpoch.count() % 1000000000);
  // This changes the access and modification times only; a birth time, where one is kept, stays at
  // the moment the file was written above.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct statx sx{};
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &sx), 0);
  // The returned mask tells whether the file system really supplied a birth time, and the expected
  // ages below follow from it, so the test holds on either kind.
  const bool birthTimes = sx.stx_mask & STATX_BTIME;
  SCOPED_TRACE(birthTimes ? "the file system keeps birth times" : "no birth times here");

  auto age = engine::FileAgeHours(file);
  ASSERT_TRUE(age) << age.error().message;
  // The tolerance of 0.01 hours is 36 seconds, which leaves room for a slow run but is far from
  // the 200 hours between the two possible answers.
  EXPECT_NEAR(*age, birthTimes ? 0.0 : 200.0, 0.01);
  auto made = engine::FileCreationTime(file);
  ASSERT_TRUE(made);
  EXPECT_NEAR(std::chrono::duration<double>(std::chrono::system_clock::now() - *made).count(),
              birthTimes ? 0.0 : 200.0 * 3600, 30);
  // The game's clock has no say: a stopped or virtual clock does not make a file younger.
  h.RunSeconds(5);
  auto later = engine::FileAgeHours(file);
  ASSERT_TRUE(later);
  EXPECT_NEAR(*later, *age, 0.01);

  auto missing = engine::FileAgeHours(h.dataDir() / "gone.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_NE(missing.error().message.find("gone.png"), std::string::npos);
}
