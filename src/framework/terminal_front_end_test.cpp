#include "framework/terminal_front_end.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/exceptions.h"
#include "framework/menu.h"
#include "framework/runtime.h"
#include "framework/terminal_front_end_testing.h"
#include "framework/text.h"
#include "tests/support/forked_check.h"

namespace fw {
namespace {

const DialogContent kQuestion{
    "Deactivate the test-installed fonts with Glyphs 3.", "Two lines\nof explanation", {"Run", "Don\u2019t Run"}};

struct Answered {
  std::optional<std::size_t> button;
  std::string output;
};

Answered Answer(const std::string& input, const DialogContent& content = kQuestion) {
  std::istringstream in(input);
  std::ostringstream out;
  auto frontEnd = MakeTerminalFrontEnd(in, out);
  auto button = frontEnd->ShowDialog(content);
  return {button, out.str()};
}

// The most memory the process has held at once, in bytes.
long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;  // the system counts in KiB
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(TerminalFrontEnd, ShowsEveryTextOfTheDialogVerbatim) {
  auto answered = Answer("1\n");
  EXPECT_NE(answered.output.find("Deactivate the test-installed fonts with Glyphs 3.\nTwo lines\nof explanation\n"
                                 "  1) Run\n  2) Don\u2019t Run\n"),
            std::string::npos)
      << answered.output;
}

TEST(TerminalFrontEnd, TakesAButtonsNumberOrCaption) {
  struct Case {
    const char* input;
    std::optional<std::size_t> button;
  };
  const Case cases[] = {
      {"1\n", 0},
      {"2\n", 1},
      {"Run\n", 0},
      {"rUN\n", 0},
      {"Don\u2019t Run\n", 1},
      {"don't run\n", 1},
      {"  DON'T RUN \r\n", 1},
      {"2", 1},  // the last line needs no line end
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.input).button, c.button) << "input: " << c.input;
}

TEST(TerminalFrontEnd, AnyOtherLineGivesAHintAndANewPrompt) {
  auto answered = Answer("3\n0\nDont Run\n\nyes\n2\n");
  EXPECT_EQ(answered.button, 1u);
  EXPECT_EQ(Occurrences(answered.output, "Answer with 1 or 2, or with a caption (Run, Don\u2019t Run)."), 5u)
      << answered.output;
  EXPECT_EQ(Occurrences(answered.output, "Answer with a button's number or caption: "), 6u);
}

// A line longer than the longest answer is an answer that is not taken, even when what it holds
// would otherwise answer: here "Run" padded with blanks, which are dropped from an answer.
TEST(TerminalFrontEnd, ALineLongerThanTheLongestAnswerIsNotTaken) {
  const std::string longest = "Run" + std::string(kLongestAnswerLine - 3, ' ');
  struct Case {
    std::string input;
    std::optional<std::size_t> button;
    std::size_t hints;
  };
  const Case cases[] = {
      {longest + "\n", 0, 0},
      {longest + " \n2\n", 1, 1},
      {longest + std::string(1 << 20, ' ') + "\n1\n", 0, 1},
      // Without a line end the over-long line goes on to the end of the input.
      {longest + std::string(1 << 20, ' '), std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size());
    const auto answered = Answer(c.input);
    EXPECT_EQ(answered.button, c.button);
    EXPECT_EQ(Occurrences(answered.output, "Answer with 1 or 2"), c.hints);
  }
}

// Gives `count` NUL bytes and then `tail`, from one small buffer, as endless input without line
// ends would (the NUL bytes of /dev/zero, say).
class LongLineBuffer : public std::streambuf {
 public:
  LongLineBuffer(std::size_t count, std::string tail) : left_(count), tail_(std::move(tail)) {}

 protected:
  int_type underflow() override {
    if (left_ > 0) {
      const std::size_t size = std::min(left_, chunk_.size());
      left_ -= size;
      setg(chunk_.data(), chunk_.data(), chunk_.data() + size);
    } else if (!tailGiven_) {
      tailGiven_ = true;
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::size_t left_;
  std::string tail_;
  bool tailGiven_ = false;
  std::vector<char> chunk_ = std::vector<char>(64 * 1024, '\0');
};

// The over-long line is dropped as it is read, not kept: reading a line of 64 MiB leaves the
// memory the process has ever used (its peak resident size, measured in a child of its own) far
// below that.
TEST(TerminalFrontEnd, AnEndlessLineIsReadWithoutKeepingIt) {
  constexpr long kLineBytes = 64L << 20, kAllowedGrowth = 16L << 20;
  const auto result = testing_support::RunForked(
      [] {
        LongLineBuffer buffer(kLineBytes, "\n2\n");
        std::istream in(&buffer);
        std::ostringstream out;
        const long before = PeakResidentBytes();
        const auto button = MakeTerminalFrontEnd(in, out)->ShowDialog(kQuestion);
        const long growth = PeakResidentBytes() - before;
        if (growth >= kAllowedGrowth) std::cerr << "the peak resident size grew by " << growth << " bytes\n";
        return button == 1u && growth < kAllowedGrowth;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(result.passed) << result.reason;
}

// Input that is no terminal echoes nothing, so the front end ends the prompt's line itself once an
// answer is read: what follows starts on a line of its own, and the output ends with a line end.
TEST(TerminalFrontEnd, EndsThePromptsLineAfterEachAnswerFromInputThatIsNoTerminal) {
  const std::string prompt = "Answer with a button's number or caption: ";
  for (const char* input : {"maybe\n2\n", "maybe\n2", "maybe\n"}) {
    SCOPED_TRACE(input);
    const auto output = Answer(input).output;
    EXPECT_NE(output.find(prompt + "\nAnswer with 1 or 2"), std::string::npos) << output;
    ASSERT_GE(output.size(), prompt.size() + 1);
    EXPECT_EQ(output.substr(output.size() - prompt.size() - 1), prompt + "\n");
  }
}

TEST(TerminalFrontEnd, EndOfInputClosesTheDialogWithNoButton) { EXPECT_EQ(Answer("maybe\n").button, std::nullopt); }

TEST(TerminalFrontEnd, ShowsBytesThatAreNotUTF8AsReplacementCharacters) {
  // A file name as the file system may hold it: Latin-1 "é", a stray continuation byte, and 0xFF.
  const DialogContent content{
      "These font files have been deactivated.", "caf\xE9.ttf\nok-\xC3\xA9.ttf\n\x80\xFF.otf", {"Quit"}};
  auto answered = Answer("1\n", content);
  EXPECT_EQ(answered.button, 0u);
  EXPECT_NE(answered.output.find("caf\uFFFD.ttf\nok-\u00E9.ttf\n\uFFFD\uFFFD.otf\n  1) Quit\n"), std::string::npos)
      << answered.output;
  // No byte of the output is left that does not belong to well-formed UTF-8.
  EXPECT_EQ(WellFormedUTF8(answered.output), answered.output);
}

// True when `output` holds no control character but the line feed: no C0 byte, no DEL, and no C1
// code point (in UTF-8 the byte 0xC2 followed by 0x80 to 0x9F).
bool OnlyLineFeedsAmongControls(const std::string& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < output.size() && static_cast<unsigned char>(output[i + 1]) <= 0x9F) return false;
  }
  return true;
}

// A file name could otherwise drive the terminal: change its title, clear the screen, move the
// cursor. Each control character but the line feed is shown as \x and its code point in two
// hexadecimal digits; everything else is shown as it is.
TEST(TerminalFrontEnd, ShowsControlCharactersOtherThanTheLineFeedEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1B]0;owned\x07\x1B[2J x.ttf", "\\x1B]0;owned\\x07\\x1B[2J x.ttf"},
      {std::string("nul\0.ttf", 8), "nul\\x00.ttf"},
      {"\x01\x1F tab\tcr\r.otf", "\\x01\\x1F tab\\x09cr\\x0D.otf"},
      {"del\x7F.ttf", "del\\x7F.ttf"},
      {"c1-\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F.ttf", "c1-\\x80\\x85\\x9B\\x9F.ttf"},
      // The line feed, the first code points after C1, other UTF-8 and a backslash stay as they are.
      {"line\nfeed \xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 back\\x1B.ttf",
       "line\nfeed \xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 back\\x1B.ttf"},
      // A lone byte 0x9B is no UTF-8 at all: it is shown as U+FFFD, as every such byte is.
      {"csi\x9B"
       "2J.ttf",
       "csi\uFFFD"
       "2J.ttf"},
  };
  for (const auto& c : cases) {
    const auto answered = Answer("1\n", DialogContent{"Deactivated:", c.text, {"Quit"}});
    EXPECT_NE(answered.output.find("Deactivated:\n" + c.shown + "\n  1) Quit\n"), std::string::npos) << answered.output;
    EXPECT_TRUE(OnlyLineFeedsAmongControls(answered.output)) << answered.output;
  }
}

TEST(TerminalFrontEnd, ShowsTheAboutPanel) {
  std::istringstream in;
  std::ostringstream out;
  MakeTerminalFrontEnd(in, out)->ShowAboutPanel({"test-font-deactivator", "1.0.3 (18)", "The notice."});
  EXPECT_EQ(out.str(), "\nAbout test-font-deactivator\n  test-font-deactivator\n  Version 1.0.3 (18)\n  The notice.\n");
}

// What cannot be shown cannot be answered: the dialog ends with an exception before it reads an
// answer, and so does the About panel.
TEST(TerminalFrontEnd, OutputThatCannotBeWrittenRaisesIOException) {
  std::istringstream in("1\n");
  std::ostream out(nullptr);  // every write fails
  auto frontEnd = MakeTerminalFrontEnd(in, out);
  EXPECT_THROW(frontEnd->ShowDialog(kQuestion), IOException);
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_THROW(frontEnd->ShowAboutPanel({"test-font-deactivator", "1.0.3 (18)", ""}), IOException);
}

// An application with a File menu of an About item (its handler counts) and a Quit item.
class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeInit();
    app_ = New<Application>();
    RuntimeRegisterAppObject(app_);
    auto file = New<MenuItem>();
    file->Name = "FileMenu";
    file->Text = "File";
    auto about = New<ApplicationMenuItem>();
    about->Name = "AppAbout";
    about->Text = "About test-font-deactivator";
    auto quit = New<QuitMenuItem>();
    quit->Name = "FileQuit";
    quit->Text = "Quit";
    quit->Shortcut = "Cmd+Q";
    file->AddMenu(about);
    file->AddMenu(quit);
    bar_ = New<MenuBar>();
    bar_->AddMenu(file);
    app_->AddMenuHandler("AppAbout", [this](Application&) {
      ++abouts_;
      return true;
    });
  }

  Answered AnswerWithMenu(const std::string& input, const DialogContent& content = kQuestion) {
    std::istringstream in(input);
    std::ostringstream out;
    auto frontEnd = MakeTerminalFrontEnd(in, out);
    frontEnd->ShowMenuBar(bar_);
    auto button = frontEnd->ShowDialog(content);
    return {button, out.str()};
  }

  Ref<Application> app_;
  Ref<MenuBar> bar_;
  int abouts_ = 0;
};

TEST_F(MenuFixture, ShowsTheMenuBarWithItsTextsAndShortcuts) {
  auto answered = AnswerWithMenu("");
  EXPECT_EQ(answered.output.rfind("Menu bar:\n  File\n    About test-font-deactivator\n    Quit    Cmd+Q\n", 0), 0u)
      << answered.output;
}

// The menu bar is written out when the user is first asked for something, with the texts its items
// have by then, and again before a later dialog or prompt only when a text has changed.
TEST_F(MenuFixture, TheMenuBarIsShownWhenFirstAskedAndAgainOnlyWhenItChanged) {
  std::istringstream in("1\n1\n1\n");
  std::ostringstream out;
  auto frontEnd = MakeTerminalFrontEnd(in, out);
  frontEnd->ShowMenuBar(bar_);
  EXPECT_EQ(out.str(), "");
  auto about = bar_->Item(0)->Item(0);
  about->Text = "About Renamed";
  const std::string renamedBar = "Menu bar:\n  File\n    About Renamed\n    Quit    Cmd+Q\n";
  const DialogContent done{"Done.", "", {"OK"}};

  frontEnd->ShowDialog(done);
  EXPECT_EQ(out.str().rfind(renamedBar + "\nDone.\n", 0), 0u) << out.str();
  frontEnd->ShowDialog(done);
  EXPECT_EQ(Occurrences(out.str(), "Menu bar:"), 1u) << out.str();
  about->Text = "About Again";
  frontEnd->ShowDialog(done);
  EXPECT_EQ(Occurrences(out.str(), "Menu bar:"), 2u) << out.str();
  EXPECT_NE(out.str().find("Menu bar:\n  File\n    About Again\n    Quit    Cmd+Q\n\nDone.\n"), std::string::npos);
}

TEST_F(MenuFixture, MenuItemsCanBeChosenAtADialogsPrompt) {
  auto answered = AnswerWithMenu("about test-font-deactivator\nAbout test-font-deactivator\n2\n");
  EXPECT_EQ(abouts_, 2);
  EXPECT_EQ(answered.button, 1u);
  // Back at the same prompt after each About.
  EXPECT_EQ(Occurrences(answered.output,
                        "Answer with a button's number or caption, or choose a menu item by its text or shortcut: "),
            3u);

  for (const char* quit : {"Quit\n", "cmd+q\n"}) {
    try {
      AnswerWithMenu(quit);
      FAIL() << quit << " came back";
    } catch (const EndException& end) {
      EXPECT_EQ(end.ExitCode(), 0);
    }
  }
}

TEST_F(MenuFixture, ACaptionWinsOverAMenuItemOfTheSameText) {
  auto answered = AnswerWithMenu("quit\n", DialogContent{"Done.", "", {"Quit"}});
  EXPECT_EQ(answered.button, 0u);
}

TEST_F(MenuFixture, TheHintNamesTheMenuItemsToo) {
  auto answered = AnswerWithMenu("nonsense\n", DialogContent{"Done.", "", {"Quit"}});
  EXPECT_NE(answered.output.find("Answer with 1, or with a caption (Quit); or choose a menu item "
                                 "(About test-font-deactivator, Quit, Cmd+Q)."),
            std::string::npos)
      << answered.output;
}

// Every text the terminal prints escapes its control characters: the dialog's title, message,
// explanation and captions, the hint, the menu bar and the list of menu items, and the About panel.
TEST_F(MenuFixture, EveryTextItPrintsShowsItsControlCharactersEscaped) {
  bar_->Item(0)->Text = "File\x1B[2J";
  bar_->Item(0)->Item(1)->Shortcut = "Cmd+\x1BQ";
  std::istringstream in("something else\nnonsense\n");
  std::ostringstream out;
  auto frontEnd = MakeTerminalFrontEnd(in, out);
  frontEnd->ShowMenuBar(bar_);
  EXPECT_TRUE(frontEnd->WaitForMenuChoice());
  frontEnd->ShowDialog({"Message\x1B]0;owned\x07", "Explanation\t", {"Quit\r"}, "Title\x7F"});
  frontEnd->ShowAboutPanel({"Name\xC2\x9B", "1.0\x08", "Notice\x1B"});

  const std::string& output = out.str();
  EXPECT_TRUE(OnlyLineFeedsAmongControls(output)) << output;
  for (const char* shown : {"  File\\x1B[2J\n", "Quit    Cmd+\\x1BQ\n", "[Title\\x7F]\nMessage\\x1B]0;owned\\x07\n",
                            "Explanation\\x09\n  1) Quit\\x0D\n", "caption (Quit\\x0D)", "Quit, Cmd+\\x1BQ).\n",
                            "Choose one of the menu items: About test-font-deactivator, Quit, Cmd+\\x1BQ.\n",
                            "\nAbout Name\\x9B\n  Name\\x9B\n  Version 1.0\\x08\n  Notice\\x1B\n"}) {
    EXPECT_NE(output.find(shown), std::string::npos) << shown << "\n" << output;
  }
}

TEST_F(MenuFixture, WaitingWithoutADialogTakesMenuItemsUntilTheInputEnds) {
  std::istringstream in("About test-font-deactivator\nsomething else\n");
  std::ostringstream out;
  auto frontEnd = MakeTerminalFrontEnd(in, out);
  frontEnd->ShowMenuBar(bar_);
  EXPECT_TRUE(frontEnd->WaitForMenuChoice());
  EXPECT_EQ(abouts_, 1);
  EXPECT_TRUE(frontEnd->WaitForMenuChoice());
  EXPECT_NE(out.str().find("Choose one of the menu items: About test-font-deactivator, Quit, Cmd+Q."),
            std::string::npos);
  EXPECT_FALSE(frontEnd->WaitForMenuChoice());
}

}  // namespace
}  // namespace fw
