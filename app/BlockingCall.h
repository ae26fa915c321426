#pragma once
// A blocking network call (a bridge query, a connect, a password change) made while the user
// interface goes on painting: the call runs on a thread of its own, and the user-interface
// thread dispatches events until it has returned. The owner given is disabled meanwhile (a
// window, or only the part of a dialog that must wait, leaving its Cancel usable), so that no
// second operation can start from it; a wait window, when given, shows the text for the
// duration. Posted messages are delivered during the call, so a caller that can be reached by
// one again must not start a second call of the same kind from there.
//
//   const int result = callOffUiThread(this, &wait, [&] { return facade.connectBridge(...); });
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

class QWidget;
class CMessageDlg;

// Runs the call as described above and returns when it has; an exception the call throws is
// thrown again here.
void runOffUiThread(QWidget* owner, CMessageDlg* waitWindow, const std::string& waitText,
                    const std::function<void()>& call);

template <typename Call>
auto callOffUiThread(QWidget* owner, CMessageDlg* waitWindow, const std::string& waitText, Call&& call)
{
    using Result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<Result>) {
        runOffUiThread(owner, waitWindow, waitText, call);
    } else {
        std::optional<Result> result;
        runOffUiThread(owner, waitWindow, waitText, [&] { result.emplace(call()); });
        return std::move(*result);
    }
}
