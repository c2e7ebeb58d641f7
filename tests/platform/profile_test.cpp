// Private profile (INI) files.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks INI reading and writing by putting exact bytes on disk, calling the profile functions and
// comparing the values or the whole file afterwards. Each ProfileTest has a folder of its own and
// makes it the profile directory, so the bare name test.ini lands there. The ProfileDirectory
// tests clear that setting first, because it wins over the environment variables they change. The
// directory and the read-only switch last beyond one test, so each user puts them back.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode keeps \r\n and \n exactly as given, which the byte comparisons depend on. The stream
// closes on return, so the content is on disk before the next call reads it.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because a later setenv may invalidate the pointer from getenv. A
    // variable that was not set leaves old_ empty, and the destructor then unsets it instead of
    // leaving an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder(std::string("qm-profile-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    SetProfileDirectory(dir_.string());
    SetProfileReadOnly(false);
  }
  void TearDown() override {
    // Without this, later tests would look for their files in the folder removed below.
    SetProfileDirectory("");
    SetProfileReadOnly(false);
    fs::remove_all(dir_);
  }
  fs::path Ini() const { return dir_ / "test.ini"; }
  std::string Get(const char* section, const char* key, const char* def = "<none>") {
    char buffer[256];
    GetPrivateProfileString(section, key, def, buffer, static_cast<int>(sizeof buffer), "test.ini");
    return buffer;
  }

  fs::path dir_;
};

TEST_F(ProfileTest, MissingFileGivesTheDefaults) {
  EXPECT_EQ(GetPrivateProfileInt("Quilmark", "WindowX", 100, "test.ini"), 100u);
  EXPECT_EQ(Get("Quilmark", "WindowX", "dflt"), "dflt");
  EXPECT_FALSE(fs::exists(Ini())) << "reading never creates the file";
}

TEST_F(ProfileTest, IntegerReadingStopsAtTheFirstNonDigit) {
  WriteFile(Ini(),
            "[S]\r\nplain=123\r\nspaced=  42  \r\ntrailing=7x\r\nletters=x7\r\nempty=\r\n"
            "negative=-5\r\nplus=+9\r\nhuge=99999999999\r\n");
  struct Case {
    const char* key;
    UINT expected;
  };
  // The default of 55 stands in for a missing key and for an empty value, but "x7" has a value
  // without leading digits and gives 0. Results are unsigned and wrap at 32 bits: -5 becomes
  // 4294967291 and 99999999999 becomes 1215752191.
  const Case cases[] = {
      {"plain", 123u},
      {"spaced", 42u},
      {"trailing", 7u},
      {"letters", 0u},
      {"empty", 55u},
      {"missing", 55u},
      {"negative", static_cast<UINT>(-5)},
      {"plus", 9u},
      {"huge", static_cast<UINT>(99999999999ull & 0xFFFFFFFFull)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileInt("S", c.key, 55, "test.ini"), c.expected) << c.key;
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCase) {
  WriteFile(Ini(), "[Quilmark]\nWindowX=12\n");
  EXPECT_EQ(GetPrivateProfileInt("QUILMARK", "windowx", 0, "test.ini"), 12u);
  ASSERT_TRUE(WritePrivateProfileString("quilmark", "WINDOWX", "34", "test.ini"));
  EXPECT_EQ(ReadFile(Ini()), "[Quilmark]\nWindowX=34\n") << "the file's own spelling and line ending stay";
}

TEST_F(ProfileTest, WritingKeepsEveryOtherLine) {
  const std::string before =
      "; settings of several programs\r\n"
      "[Other]\r\n"
      "b=2\r\n"
      "a=1\r\n"
      "\r\n"
      "[Quilmark]\r\n"
      "WindowY=5\r\n"
      "WindowX=6\r\n"
      "\r\n"
      "[Last]\r\n"
      "z=26\r\n";
  WriteFile(Ini(), before);
  // The three writes cover three places: an existing key changes where it stands, a new key goes
  // after the section's last key and before the blank line, and a new section goes to the end of
  // the file.
  ASSERT_TRUE(WritePrivateProfileString("Quilmark", "WindowX", "60", "test.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Quilmark", "WindowWidth", "400", "test.ini"));
  ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", "test.ini"));
  EXPECT_EQ(ReadFile(Ini()),
            "; settings of several programs\r\n"
            "[Other]\r\n"
            "b=2\r\n"
            "a=1\r\n"
            "\r\n"
            "[Quilmark]\r\n"
            "WindowY=5\r\n"
            "WindowX=60\r\n"
            "WindowWidth=400\r\n"
            "\r\n"
            "[Last]\r\n"
            "z=26\r\n"
            "[New]\r\n"
            "k=v\r\n");
}

TEST_F(ProfileTest, WriteCreatesFileSectionAndKeyAndReadsBack) {
  ASSERT_TRUE(WritePrivateProfileString("Quilmark", "WindowX", "-20", "test.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Quilmark", "WindowY", "30", "test.ini"));
  // The reader returns an unsigned number, so the cast is needed to get -20 back.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Quilmark", "WindowX", 100, "test.ini")), -20);
  EXPECT_EQ(GetPrivateProfileInt("Quilmark", "WindowY", 100, "test.ini"), 30u);
  EXPECT_EQ(Get("Quilmark", "WindowY"), "30");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  // The one file is test.ini itself.
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
  WriteFile(Ini(), "[A]\nx=1\ny=2\n[B]\nz=3\n");
  // Deleting matches names without regard to case too, and takes out just the x line.
  ASSERT_TRUE(WritePrivateProfileString("a", "X", nullptr, "test.ini"));
  EXPECT_EQ(ReadFile(Ini()), "[A]\ny=2\n[B]\nz=3\n");
  // With a null key the header goes along with the keys under it.
  ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, "test.ini"));
  EXPECT_EQ(ReadFile(Ini()), "[B]\nz=3\n");
  EXPECT_TRUE(WritePrivateProfileString("Missing", "k", nullptr, "test.ini")) << "deleting nothing succeeds";
  EXPECT_EQ(ReadFile(Ini()), "[B]\nz=3\n");
}

TEST_F(ProfileTest, ValuesThatWouldBreakTheFileAreRefused) {
  WriteFile(Ini(), "[A]\nx=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each row would read back as something else: a line break starts a new line, "=" ends the key
  // early, "]" ends the header early, and a leading ";" makes a comment. Empty section and key
  // names are refused as well.
  const Case cases[] = {
      {"A", "x", "1\n[Evil]"}, {"A", "x", "1\r\ny=2"}, {"A", "k=v", "1"}, {"A]x", "k", "1"},
      {"A\nB", "k", "1"},      {"", "k", "1"},         {"A", "", "1"},    {"A", ";comment", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "test.ini")) << c.key << "=" << c.value;
  }
  // A refused write leaves the file's bytes as they were.
  EXPECT_EQ(ReadFile(Ini()), "[A]\nx=1\n");
}

TEST_F(ProfileTest, ReadOnlyDropsWrites) {
  SetProfileReadOnly(true);
  // A dropped write still reports success, so only the absent file shows that nothing was stored.
  EXPECT_TRUE(WritePrivateProfileString("Quilmark", "WindowX", "1", "test.ini"));
  EXPECT_FALSE(fs::exists(Ini()));
  SetProfileReadOnly(false);
  EXPECT_TRUE(WritePrivateProfileString("Quilmark", "WindowX", "1", "test.ini"));
  EXPECT_TRUE(fs::exists(Ini()));
}

TEST_F(ProfileTest, StringsAreTrimmedUnquotedAndCutToTheBuffer) {
  // Blanks around the key and the value are dropped. Quotes protect the blanks inside them and are
  // themselves removed.
  WriteFile(Ini(), "[S]\n  key  =  some value  \nquoted=\"  spaced  \"\n");
  EXPECT_EQ(Get("S", "key"), "some value");
  EXPECT_EQ(Get("S", "quoted"), "  spaced  ");
  // Five bytes hold four characters and the terminator, and the returned 4 leaves the terminator
  // out.
  char small[5];
  EXPECT_EQ(GetPrivateProfileString("S", "key", "", small, static_cast<int>(sizeof small), "test.ini"), 4);
  EXPECT_STREQ(small, "some");
}

TEST_F(ProfileTest, NullKeyListsTheKeysAndNullSectionTheSections) {
  WriteFile(Ini(), "[A]\nx=1\ny=2\n[B]\n");
  char buffer[64];
  int n = GetPrivateProfileString("A", nullptr, "", buffer, static_cast<int>(sizeof buffer), "test.ini");
  // The names come back one after another, each with its own null, and one more null ends the
  // list. The count of 4 covers "x\0y\0" but not that last null. Both strings need an explicit
  // length, or they would stop at the first null.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), std::string("x\0y\0", 4));
  EXPECT_EQ(buffer[n], '\0');
  n = GetPrivateProfileString(nullptr, nullptr, "", buffer, static_cast<int>(sizeof buffer), "test.ini");
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), std::string("A\0B\0", 4));
}

TEST(ProfileDirectory, FollowsTheEnvironment) {
  SetProfileDirectory("");
  {
    // The program's own variable wins over XDG_CONFIG_HOME and names the folder itself, with no
    // "quilmark" added. Both variables are put back at the end of each block.
    ScopedEnv config("QUILMARK_CONFIG_DIR", "/tmp/qm-config");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(ProfilePath("quilmark.ini"), "/tmp/qm-config/quilmark.ini");
  }
  {
    ScopedEnv config("QUILMARK_CONFIG_DIR", nullptr);
    // The value is joined as it stands, so its trailing slash gives a double one in the path.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg/");
    EXPECT_EQ(ProfilePath("quilmark.ini"), "/tmp/xdg//quilmark/quilmark.ini");
  }
  {
    ScopedEnv config("QUILMARK_CONFIG_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    // HOME is used when neither of the other two is set.
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(ProfilePath("quilmark.ini"), "/home/someone/.config/quilmark/quilmark.ini");
  }
  {
    ScopedEnv config("QUILMARK_CONFIG_DIR", "/tmp/qm-config");
    SetProfileDirectory("/tmp/override");
    EXPECT_EQ(ProfilePath("quilmark.ini"), "/tmp/override/quilmark.ini") << "the setting wins";
    EXPECT_EQ(ProfilePath("/etc/x.ini"), "/etc/x.ini") << "a name with a directory is used as it is";
    SetProfileDirectory("");
  }
}

TEST(ProfileDirectory, IsCreatedWhenWriting) {
  const TempFolder folder("qm-profile-env");
  const fs::path& base = folder.path();
  {
    // The temporary string lives until the constructor returns, and setenv makes its own copy.
    ScopedEnv config("QUILMARK_CONFIG_DIR", (base / "deeper").string().c_str());
    SetProfileDirectory("");
    // The folder "deeper" does not exist until this write creates it.
    ASSERT_TRUE(WritePrivateProfileString("Quilmark", "WindowX", "7", "quilmark.ini"));
    EXPECT_EQ(GetPrivateProfileInt("Quilmark", "WindowX", 100, "quilmark.ini"), 7u);
  }
  // A new file gets \r\n line ends, whereas an existing file with \n keeps them.
  EXPECT_EQ(ReadFile(base / "deeper" / "quilmark.ini"), "[Quilmark]\r\nWindowX=7\r\n");
}

}  // namespace
