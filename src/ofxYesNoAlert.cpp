#include "ofxYesNoAlert.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ofAlertSheet.h"
#include "ofLog.h"
#include "ofMainThread.h"

namespace {
// One question: set up on the asking thread, shown and answered on the main thread.
// Shared by both, so it stays valid for whichever lets go last.
class ofxYesNoAlertWrapper : public std::enable_shared_from_this<ofxYesNoAlertWrapper> {
public:
  // -1 pending, 0 NO, 1 YES.
  std::atomic<int> result{0};

  void setAlert(std::string title, std::string message) {
    result = -1;
    mTitle = std::move(title);
    mMessage = std::move(message);
  }

  void show() {
    result = -1;
    std::shared_ptr<ofxYesNoAlertWrapper> self = shared_from_this();
    ofBeginAlertSheet(mTitle, mMessage, {"NO", "YES"}, [self](int returnCode) { self->alertDidEnd(returnCode); });
  }

  void alertDidEnd(int returnCode) { result = returnCode == OF_ALERT_FIRST_BUTTON + 1 ? 1 : 0; }

private:
  std::string mMessage;
  std::string mTitle;
};
}  // namespace

bool ofxYesNoAlert(std::string title, std::string message) {
  if (ofIsMainThread()) {
    ofLog(OF_LOG_FATAL_ERROR, "ofxYesNoAlert", "called on the main thread, which would wait forever; answered NO");
    return false;
  }
  auto wrapper = std::make_shared<ofxYesNoAlertWrapper>();
  wrapper->setAlert(std::move(title), std::move(message));
  ofCallOnMainThread([wrapper] { wrapper->show(); });
  while (wrapper->result < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return wrapper->result == 1;
}
