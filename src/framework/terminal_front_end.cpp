#include "framework/terminal_front_end.h"

#include <iostream>
#include <string>

namespace fw {
namespace {

// A first, plain terminal front end: prints the dialog and takes a button's number.
class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  std::optional<std::size_t> ShowDialog(const DialogContent& content) override {
    out_ << content.message << "\n";
    if (!content.explanation.empty()) out_ << content.explanation << "\n";
    for (std::size_t i = 0; i < content.buttons.size(); ++i) out_ << "  " << i + 1 << ") " << content.buttons[i] << "\n";
    out_.flush();
    std::string line;
    while (std::getline(in_, line)) {
      for (std::size_t i = 0; i < content.buttons.size(); ++i)
        if (line == std::to_string(i + 1)) return i;
    }
    return std::nullopt;
  }

  void ShowAboutPanel(const AboutPanelContent& content) override {
    out_ << content.applicationName << " " << content.version << "\n" << content.notice << "\n";
    out_.flush();
  }

 private:
  std::istream& in_;
  std::ostream& out_;
};

}  // namespace

std::shared_ptr<FrontEnd> MakeTerminalFrontEnd(std::istream& in, std::ostream& out) {
  return std::make_shared<TerminalFrontEnd>(in, out);
}

std::shared_ptr<FrontEnd> MakeTerminalFrontEnd() { return MakeTerminalFrontEnd(std::cin, std::cout); }

}  // namespace fw
