// Dialog handlers of the preset code.

#include "presets/AM_PresetDialogs.h"

#include "ObjectLibrary/AM_Logger.h"

namespace {

// The handlers live in function-local statics, which setHandlers replaces and the two show
// functions read on each call. Each is built on first use, so a call made during another file's
// static initialisation still finds a constructed, empty handler.
AM_PresetDialogs::QuestionHandler& questionHandler()
{
    static AM_PresetDialogs::QuestionHandler handler;
    return handler;
}

AM_PresetDialogs::MessageHandler& messageHandler()
{
    static AM_PresetDialogs::MessageHandler handler;
    return handler;
}

} // namespace

namespace AM_PresetDialogs {

void setHandlers(QuestionHandler question, MessageHandler message)
{
    questionHandler() = std::move(question);
    messageHandler() = std::move(message);
}

} // namespace AM_PresetDialogs

std::string showQuestionDialog(const std::string& headline, const std::string& text,
                               const std::vector<std::string>& answers, std::int32_t level)
{
    // Calling an empty std::function throws std::bad_function_call, hence the test first. The log
    // keeps headline and text, but not the answers or the level.
    if (!questionHandler()) {
        logMessage("question without a dialog: %s %s", headline.c_str(), text.c_str());
        return {};
    }
    return questionHandler()(headline, text, answers, level);
}

void showMessageDialog(const std::string& text)
{
    if (!messageHandler()) {
        logMessage("message without a dialog: %s", text.c_str());
        return;
    }
    messageHandler()(text);
}
