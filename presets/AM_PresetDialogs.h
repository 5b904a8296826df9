#pragma once
// Modal questions and messages of the preset code (conflicts of promised
// copies, failed replacements, the archive receiver's questions). The editor
// installs the handlers that show them through its helper program; tests
// install their own.
//
// Without a handler a question answers nothing (as a dialog closed without a
// choice) and a message is logged. Main thread only; a handler blocks until
// the user answers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AM_PresetDialogs {

/// Shows a question: headline, text, answer labels, level (1 info,
/// 2 question, 3 warning, 4 error); answers the chosen label or empty.
using QuestionHandler = std::function<std::string(const std::string& headline, const std::string& text,
                                                  const std::vector<std::string>& answers, std::int32_t level)>;
/// Shows a message with the single answer "OK".
using MessageHandler = std::function<void(const std::string& text)>;

/// [main] Installs the handlers; empty ones restore the defaults.
void setHandlers(QuestionHandler question, MessageHandler message);

} // namespace AM_PresetDialogs

/// [main] Asks the question through the installed handler; the label of
/// the chosen answer, empty when none was chosen.
std::string showQuestionDialog(const std::string& headline, const std::string& text,
                               const std::vector<std::string>& answers, std::int32_t level);

/// [main] Shows the message through the installed handler.
void showMessageDialog(const std::string& text);
