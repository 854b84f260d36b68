#pragma once
// Linked in place of the real yes/no dialog: records each question and answers it at once.
#include <string>
#include <vector>

struct QuestionAsked {
  std::string title;
  std::string message;
  bool onMainThread;
};

// Forgets the questions asked so far; later questions get this answer.
void resetAlertStandIn(bool answer);
std::vector<QuestionAsked> questionsAsked();
