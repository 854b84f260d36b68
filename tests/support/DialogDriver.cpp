#include "DialogDriver.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool drive(const std::string& args, std::string* output) {
  std::string command = quoted(LUMIVANE_TEST_PYTHON) + " " + quoted(LUMIVANE_TEST_SUPPORT_DIR "/save_dialog.py") + " " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  int status = pclose(pipe);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (output != nullptr) *output = text;
  return status == 0;
}

std::string pidArg() { return " --pid " + std::to_string(getpid()); }

std::string choose(const std::string& window, const char* name) {
  std::string args = "choose " + window;
  if (name != nullptr) args += " " + quoted(name);
  return drive(args) ? "" : "could not confirm the dialog";
}

namespace {
int rescueTag;

gboolean cancelAllDialogs(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}
}  // namespace

namespace {
struct MessagesRead {
  std::mutex mutex;
  std::condition_variable done;
  bool read = false;
  std::string text;
};

gboolean readMessages(gpointer data) {
  std::unique_ptr<std::shared_ptr<MessagesRead>> request(static_cast<std::shared_ptr<MessagesRead>*>(data));
  std::string text;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    gchar* headline = nullptr;
    gchar* below = nullptr;
    g_object_get(w->data, "text", &headline, "secondary-text", &below, nullptr);
    text += std::string(headline ? headline : "") + "\n" + (below ? below : "");
    g_free(headline);
    g_free(below);
  }
  g_list_free(windows);
  std::lock_guard<std::mutex> lock((*request)->mutex);
  (*request)->text = text;
  (*request)->read = true;
  (*request)->done.notify_all();
  return G_SOURCE_REMOVE;
}
}  // namespace

std::string shownMessages() {
  auto request = std::make_shared<MessagesRead>();
  g_idle_add(readMessages, new std::shared_ptr<MessagesRead>(request));
  std::unique_lock<std::mutex> lock(request->mutex);
  if (!request->done.wait_for(lock, std::chrono::seconds(10), [&] { return request->read; }))
    return "(the main loop did not answer)";
  return request->text;
}

DialogAnswer::DialogAnswer(const std::string& title, Steps steps) {
  driver = std::thread([this, title, steps] {
    std::string dialog;
    if (!drive("wait-dialog " + quoted(title) + pidArg(), &dialog))
      failure = "no dialog titled \"" + title + "\" appeared";
    else
      failure = steps(dialog);
    if (!failure.empty()) g_idle_add(cancelAllDialogs, &rescueTag);
  });
}

std::string DialogAnswer::finish() {
  if (!finished) {
    driver.join();
    g_source_remove_by_user_data(&rescueTag);  // a rescue the call did not need
    finished = true;
  }
  return failure;
}

DialogAnswer::~DialogAnswer() { finish(); }
