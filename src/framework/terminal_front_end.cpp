#include "framework/terminal_front_end.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/event_loop.h"
#include "framework/exceptions.h"
#include "framework/menu.h"
#include "framework/shown_text.h"
#include "framework/terminal_front_end_testing.h"
#include "framework/text.h"

namespace fw {
namespace {

// How a typed answer is compared: surrounding blanks dropped, ASCII letters in lower case, and the
// typographic apostrophe written as the plain one, so that "don't run" answers "Don’t Run".
std::string Normalized(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r");
  std::string trimmed = text.substr(begin, end - begin + 1);
  std::string result;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed.compare(i, 3, "\xE2\x80\x99") == 0) {
      result += '\'';
      i += 2;
    } else {
      result += LowerAscii(trimmed[i]);
    }
  }
  return result;
}

// What reading an answer line gave.
enum class LineRead { kAnswer, kTooLong, kEndOfInput };

// Reads one line into `line`, without its line end; the last line of the input needs none. Of a
// line longer than kLongestAnswerLine only that much is kept: the rest is read and dropped up to
// its line end or the end of the input, so that input without line ends (/dev/zero, say) keeps the
// memory flat however long it goes on.
LineRead ReadAnswerLine(std::istream& in, std::string& line) {
  line.clear();
  for (;;) {
    const auto c = in.get();
    // Every character but the line end is kept, so an empty line here means nothing was read.
    if (c == std::istream::traits_type::eof()) return line.empty() ? LineRead::kEndOfInput : LineRead::kAnswer;
    if (c == '\n') return LineRead::kAnswer;
    if (line.size() == kLongestAnswerLine) {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return LineRead::kTooLong;
    }
    line += static_cast<char>(c);
  }
}

// The button number that `answer` names (1 for the first), or 0.
std::size_t ButtonNumber(const std::string& answer, std::size_t buttonCount) {
  if (answer.empty() || answer.size() > 9 || answer.find_first_not_of("0123456789") != std::string::npos) return 0;
  auto number = std::stoul(answer);
  return number >= 1 && number <= buttonCount ? number : 0;
}

// The button (its index) that `answer`, normalized, names by its number or its caption. A caption
// wins over a menu item of the same text: in a dialog the user answers the dialog.
std::optional<std::size_t> ButtonNamed(const std::string& answer, const std::vector<std::string>& buttons) {
  if (auto number = ButtonNumber(answer, buttons.size())) return number - 1;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (!answer.empty() && answer == Normalized(buttons[i])) return i;
  return std::nullopt;
}

class TerminalFrontEnd : public FrontEnd {
 public:
  // `answersEchoed` when the user types the answers on the terminal that shows the output: the
  // terminal then echoes the line end that ends each answer.
  TerminalFrontEnd(std::istream& in, std::ostream& out, bool answersEchoed)
      : in_(in), out_(out), answersEchoed_(answersEchoed) {}

  std::optional<std::size_t> ShowDialog(const DialogContent& content) override {
    ShowMenuBarIfChanged();
    out_ << "\n";
    if (!content.title.empty()) out_ << "[" << ShownText(content.title) << "]\n";
    out_ << ShownText(content.message) << "\n";
    if (!content.explanation.empty()) out_ << ShownText(content.explanation) << "\n";
    for (std::size_t i = 0; i < content.buttons.size(); ++i)
      out_ << "  " << i + 1 << ") " << ShownText(content.buttons[i]) << "\n";

    const std::string prompt =
        HasMenuItems() ? "Answer with a button's number or caption, or choose a menu item by its text or shortcut: "
                       : "Answer with a button's number or caption: ";
    for (;;) {
      std::string line;
      const LineRead read = ReadLine(prompt, line);
      if (read == LineRead::kEndOfInput) return std::nullopt;
      if (read == LineRead::kAnswer) {
        const auto answer = Normalized(line);
        if (auto button = ButtonNamed(answer, content.buttons)) return button;
        if (ChooseMenuItemNamed(answer)) continue;
      }
      out_ << ShownText(DialogHint(content.buttons)) << "\n";
    }
  }

  void ShowAboutPanel(const AboutPanelContent& content) override {
    out_ << "\nAbout " << ShownText(content.applicationName) << "\n";
    out_ << "  " << ShownText(content.applicationName) << "\n";
    out_ << "  Version " << ShownText(content.version) << "\n";
    if (!content.notice.empty()) out_ << "  " << ShownText(content.notice) << "\n";
    Flush();
  }

  // The menu bar is written out when the user is next asked for something, so that it shows the
  // texts the items have by then, and written again whenever they have changed since.
  void ShowMenuBar(const Ref<MenuBar>& menuBar) override { menuBar_ = menuBar; }

  bool WaitForMenuChoice() override {
    if (!HasMenuItems()) return false;
    std::string line;
    const LineRead read = ReadLine("Choose a menu item by its text or shortcut: ", line);
    if (read == LineRead::kEndOfInput) return false;
    if (read == LineRead::kTooLong || !ChooseMenuItemNamed(Normalized(line)))
      out_ << "Choose one of the menu items: " << ShownText(Join(MenuAnswers(), ", ")) << ".\n";
    return true;
  }

 private:
  // Writes the prompt, flushes and reads one line. Then it ends the prompt's line unless the
  // terminal has echoed the answer's line end, so that what follows starts on a line of its own
  // and the output always ends with a line end, whether the answers are typed or piped in.
  LineRead ReadLine(const std::string& prompt, std::string& line) {
    ShowMenuBarIfChanged();
    out_ << prompt;
    Flush();
    const LineRead read = ReadAnswerLine(in_, line);
    if (read == LineRead::kEndOfInput || !answersEchoed_) {
      out_ << "\n";
      Flush();
    }
    return read;
  }

  // What cannot be shown cannot be answered: a failed write ends the call rather than letting
  // the program go on as if the user had seen it.
  void Flush() {
    out_.flush();
    if (!out_) throw IOException("The terminal's output cannot be written to.");
  }

  void ShowMenuBarIfChanged() {
    if (!menuBar_) return;
    std::string shown = "Menu bar:\n";
    for (std::size_t i = 0; i < menuBar_->Count(); ++i) AppendMenu(menuBar_->Item(i), 1, shown);
    if (shown == menuBarShown_) return;
    out_ << shown;
    menuBarShown_ = shown;
  }

  static void AppendMenu(const Ref<MenuItem>& item, int depth, std::string& shown) {
    if (!item->Visible) return;
    shown += std::string(2 * depth, ' ') + ShownText(item->Text);
    if (!item->Shortcut.empty()) shown += "    " + ShownText(item->Shortcut);
    shown += "\n";
    for (std::size_t i = 0; i < item->Count(); ++i) AppendMenu(item->Item(i), depth + 1, shown);
  }

  // The items the user can choose: the visible commands (items without children) below the
  // visible menus.
  std::vector<Ref<MenuItem>> Choosable() const {
    std::vector<Ref<MenuItem>> items;
    if (menuBar_)
      for (std::size_t i = 0; i < menuBar_->Count(); ++i) Collect(menuBar_->Item(i), items);
    return items;
  }

  static void Collect(const Ref<MenuItem>& item, std::vector<Ref<MenuItem>>& items) {
    if (!item->Visible) return;
    if (item->Count() == 0) {
      items.push_back(item);
      return;
    }
    for (std::size_t i = 0; i < item->Count(); ++i) Collect(item->Item(i), items);
  }

  bool HasMenuItems() const { return !Choosable().empty(); }

  std::vector<std::string> MenuAnswers() const {
    std::vector<std::string> answers;
    for (const auto& item : Choosable()) {
      answers.push_back(item->Text);
      if (!item->Shortcut.empty()) answers.push_back(item->Shortcut);
    }
    return answers;
  }

  // Carries out the menu item whose text or shortcut `answer` is. Whatever the item raises (a
  // quit, say) passes on to the caller.
  bool ChooseMenuItemNamed(const std::string& answer) {
    if (answer.empty()) return false;
    for (const auto& item : Choosable()) {
      if (answer == Normalized(item->Text) || (!item->Shortcut.empty() && answer == Normalized(item->Shortcut))) {
        ChooseMenuItem(item);
        return true;
      }
    }
    return false;
  }

  std::string DialogHint(const std::vector<std::string>& buttons) const {
    std::string hint;
    if (buttons.empty()) {
      hint = "This dialog has no button to press; end the input to close it";
    } else {
      hint = "Answer with ";
      for (std::size_t i = 1; i <= buttons.size(); ++i)
        hint += (i == 1 ? "" : i == buttons.size() ? " or " : ", ") + std::to_string(i);
      hint += ", or with a caption (" + Join(buttons, ", ") + ")";
    }
    auto menu = MenuAnswers();
    if (!menu.empty()) hint += "; or choose a menu item (" + Join(menu, ", ") + ")";
    return hint + ".";
  }

  std::istream& in_;
  std::ostream& out_;
  const bool answersEchoed_;
  Ref<MenuBar> menuBar_;
  std::string menuBarShown_;  // the menu bar as last written out
};

}  // namespace

std::shared_ptr<FrontEnd> MakeTerminalFrontEnd(std::istream& in, std::ostream& out) {
  return std::make_shared<TerminalFrontEnd>(in, out, false);
}

std::shared_ptr<FrontEnd> MakeTerminalFrontEnd() {
  // Typed answers are echoed where the output goes only when both are a terminal.
  const bool answersEchoed = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return std::make_shared<TerminalFrontEnd>(std::cin, std::cout, answersEchoed);
}

}  // namespace fw
