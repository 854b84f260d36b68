/*
 * Keeps one preset answer and a log of questions behind a single mutex, so checker threads and the
 * test thread can ask, reset and read at the same time.
 */
#include "AlertStandIn.h"

#include <mutex>

#include "ofMainThread.h"
#include "ofxYesNoAlert.h"

namespace {
std::mutex mutex;
bool answer = true;
std::vector<QuestionAsked> asked;
}  // namespace

void resetAlertStandIn(bool yes) {
  std::lock_guard<std::mutex> lock(mutex);
  answer = yes;
  asked.clear();
}

std::vector<QuestionAsked> questionsAsked() {
  std::lock_guard<std::mutex> lock(mutex);
  // Returns a copy, so the caller reads the log after the lock is released.
  return asked;
}

bool ofxYesNoAlert(std::string title, std::string message) {
  std::lock_guard<std::mutex> lock(mutex);
  asked.push_back({title, message, ofIsMainThread()});
  return answer;
}
