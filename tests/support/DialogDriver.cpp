/*
 * Drives GTK dialogs from a helper thread while the main thread sits in a modal call. Every look
 * at GTK, and every change to it, is posted as an idle callback to the main loop, and the helper
 * waits for that callback to finish. DialogSteps builds polling waits and actions on onMain.
 * DialogAnswer starts a thread that waits for a titled window and runs the steps on it; on failure
 * it cancels every dialog every 100 ms so the modal call can return. finish turns the loop until
 * the steps are done, joins the thread and removes that timer.
 */
#include "DialogDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Only a failure waits this long: a busy machine under the sanitizers shows its first file
// chooser in seconds, not in a minute.
constexpr std::chrono::seconds kDeadline(60);
// How often waitUntil looks again, so a 60 s deadline allows about 3000 looks.
constexpr std::chrono::milliseconds kLookEvery(20);

// Shared between the waiting thread and the main loop, so it stays alive even when onMain gives up
// before the work runs.
struct Call {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

// Runs on the main thread once, because it returns G_SOURCE_REMOVE; forgetCall then deletes the
// heap copy of the pointer.
gboolean runCall(gpointer data) {
  std::shared_ptr<Call>& call = *static_cast<std::shared_ptr<Call>*>(data);
  call->work();
  std::lock_guard<std::mutex> lock(call->mutex);
  call->finished = true;
  call->done.notify_all();
  return G_SOURCE_REMOVE;
}

void forgetCall(gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); }

// Queues work for the main thread's loop, whichever modal call runs it.
std::shared_ptr<Call> post(std::function<void()> work) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  // A heap copy of the shared pointer is the source's data, which keeps the Call alive until the
  // source is gone.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runCall, new std::shared_ptr<Call>(call), forgetCall);
  return call;
}

// The main thread's: whether the window is one of the process's shown windows.
bool isShown(GtkWidget* window) {
  bool found = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    // The mapped state is asked only of the list entry that is this very window.
    found = found || (w->data == window && gtk_widget_get_mapped(window));
  }
  g_list_free(windows);
  return found;
}

// The shown, titled or untitled, windows a user sees: popups (menus, completions) are
// parts of the window they belong to.
std::vector<GtkWindow*> shownToplevels() {
  std::vector<GtkWindow*> shown;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    // The type check leaves out popup windows.
    if (gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
      shown.push_back(window);
  }
  g_list_free(windows);
  return shown;
}

// Only its address matters: it tags the rescue timeouts so that finish can remove them.
int rescueTag;

// Keeps running every 100 ms until finish removes it, so any dialog that shows up later is also
// cancelled.
gboolean cancelAllDialogs(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

}  // namespace

WindowMatch titled(const std::string& title) {
  return [title](GtkWindow* window) {
    const gchar* shown = gtk_window_get_title(window);
    // A window without a title never matches.
    return shown != nullptr && title == shown;
  };
}

WindowMatch questionOver(GtkWidget* dialog) {
  return [dialog](GtkWindow* window) {
    return GTK_IS_MESSAGE_DIALOG(window) && GTK_WIDGET(gtk_window_get_transient_for(window)) == dialog;
  };
}

std::string shownWindows() {
  std::string titles;
  for (GtkWindow* window : shownToplevels()) {
    const gchar* title = gtk_window_get_title(window);
    titles += std::string(title != nullptr ? title : "(none)") + "\n";
  }
  return titles;
}

std::string windowsOnScreen() {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  // The sync makes the tree below reflect the requests already sent.
  XSync(display, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::string titles;
  // Lists only the viewable direct children of the root window; when the query fails, the text is
  // "(no tree)".
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return "(no tree)";
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    const bool named = XFetchName(display, children[i], &name) != 0 && name != nullptr;
    titles += std::string(named ? name : "(none)") + "\n";
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return titles;
}

bool DialogSteps::onMain(const std::function<void()>& work) {
  std::shared_ptr<Call> call = post(work);
  std::unique_lock<std::mutex> lock(call->mutex);
  // False when the main thread has not run the work within 60 s.
  return call->done.wait_for(lock, kDeadline, [&] { return call->finished; });
}

bool DialogSteps::waitUntil(const std::function<bool()>& look) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  // Shared so that a look which runs after a timeout still writes to live memory.
  auto seen = std::make_shared<bool>(false);
  while (std::chrono::steady_clock::now() < end) {
    // If the main thread stops answering, the whole wait ends with false.
    if (!onMain([look, seen] { *seen = look(); })) return false;
    if (*seen) return true;
    std::this_thread::sleep_for(kLookEvery);
  }
  return false;
}

GtkWidget* DialogSteps::waitFor(const WindowMatch& match) {
  auto found = std::make_shared<GtkWidget*>(nullptr);
  // When several windows match, the last one listed wins; the result is null when none appears
  // before the deadline.
  waitUntil([match, found] {
    for (GtkWindow* window : shownToplevels()) {
      if (match(window)) *found = GTK_WIDGET(window);
    }
    return *found != nullptr;
  });
  return *found;
}

bool DialogSteps::waitGone(GtkWidget* window) {
  return waitUntil([window] { return !isShown(window); });
}

bool DialogSteps::setName(GtkWidget* chooser, const std::string& name) {
  // A bare name is saved in the chooser's folder, which it learns after it shows.
  const bool knowsFolder = waitUntil([chooser] {
    if (!isShown(chooser)) return false;
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    g_free(folder);
    return folder != nullptr;
  });
  if (!knowsFolder) return false;
  auto took = std::make_shared<bool>(false);
  // The name counts as taken only if the chooser reads back exactly the name that was set.
  onMain([chooser, name, took] {
    if (!isShown(chooser)) return;
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
    gchar* now = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    *took = now != nullptr && name == now;
    g_free(now);
  });
  return *took;
}

bool DialogSteps::press(GtkWidget* dialog, int response) {
  auto pressed = std::make_shared<bool>(false);
  onMain([dialog, response, pressed] {
    if (!isShown(dialog)) return;
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button == nullptr || !gtk_widget_is_visible(button) || !gtk_widget_is_sensitive(button)) return;
    // The click is posted as a call of its own, so onMain returns without waiting for whatever the
    // click sets off; the reference keeps the button alive until then.
    g_object_ref(button);
    post([button] {
      gtk_button_clicked(GTK_BUTTON(button));
      g_object_unref(button);
    });
    *pressed = true;
  });
  return *pressed;
}

bool DialogSteps::close(GtkWidget* dialog) {
  auto closed = std::make_shared<bool>(false);
  onMain([dialog, closed] {
    if (!isShown(dialog)) return;
    // Emits the dialog's close signal, the one the Escape key emits.
    g_signal_emit_by_name(dialog, "close");
    *closed = true;
  });
  return *closed;
}

std::string DialogSteps::message(GtkWidget* dialog) {
  // This text is kept when the window is not a shown message dialog, or when the main thread does
  // not answer.
  auto text = std::make_shared<std::string>("(not a message shown)");
  onMain([dialog, text] {
    if (!isShown(dialog) || !GTK_IS_MESSAGE_DIALOG(dialog)) return;
    gchar* headline = nullptr;
    gchar* below = nullptr;
    g_object_get(dialog, "text", &headline, "secondary-text", &below, nullptr);
    *text = std::string(headline ? headline : "") + "\n" + (below ? below : "");
    g_free(headline);
    g_free(below);
  });
  return *text;
}

GdkRectangle DialogSteps::placeOnScreen(GtkWidget* window) {
  auto place = std::make_shared<GdkRectangle>();
  const bool settled = waitUntil([window, place] {
    *place = GdkRectangle{};
    if (!isShown(window)) return false;
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
    XSync(display, False);
    XWindowAttributes attributes;
    Window child = 0;
    if (XGetWindowAttributes(display, xid, &attributes) == 0 ||
        !XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &place->x, &place->y, &child))
      return false;
    place->width = attributes.width;
    place->height = attributes.height;
    // Settled only once the X size equals GTK's allocation; a 400x300 allocation with an X window
    // still 200x200 keeps it waiting.
    return attributes.map_state == IsViewable && place->width == gtk_widget_get_allocated_width(window) &&
           place->height == gtk_widget_get_allocated_height(window);
  });
  return settled ? *place : GdkRectangle{};
}

std::string DialogSteps::shown() {
  auto titles = std::make_shared<std::string>("(the main thread did not answer)");
  onMain([titles] { *titles = shownWindows(); });
  return *titles;
}

bool DialogSteps::matches(GtkWidget* window, const WindowMatch& match) {
  auto matched = std::make_shared<bool>(false);
  onMain([window, match, matched] { *matched = isShown(window) && match(GTK_WINDOW(window)); });
  return *matched;
}

std::string DialogSteps::choose(GtkWidget* chooser, const char* name) {
  // A null name skips setName and accepts the name the chooser already has.
  if (name != nullptr && !setName(chooser, name)) return std::string("the chooser did not take the name ") + name;
  return press(chooser, GTK_RESPONSE_ACCEPT) ? "" : "the chooser has no Save button to click";
}

DialogAnswer::DialogAnswer(const std::string& title, Steps steps) {
  driver = std::thread([this, title, steps] {
    DialogSteps driving;
    GtkWidget* dialog = driving.waitFor(titled(title));
    if (dialog == nullptr)
      failure = "no window titled \"" + title + "\" was shown; shown:\n" + driving.shown();
    else
      failure = steps(driving, dialog);
    // The rescue timer starts only when a step failed or no window was found.
    if (!failure.empty()) g_timeout_add(100, cancelAllDialogs, &rescueTag);
    stepsDone = true;
    // Wakes the blocking iteration in finish, so it checks stepsDone again.
    g_main_context_wakeup(nullptr);
  });
}

std::string DialogAnswer::finish() {
  if (!finished) {
    // The last steps may look at the screen after the modal call has returned: the loop
    // goes on turning here until they are done.
    while (!stepsDone) g_main_context_iteration(nullptr, TRUE);
    driver.join();
    // Removes the sources tagged with rescueTag, one per call, until none is left.
    while (g_source_remove_by_user_data(&rescueTag)) {
    }
    // Later calls, including the one from the destructor, return the same failure without joining
    // again.
    finished = true;
  }
  return failure;
}

// The thread is joined even when the test never calls finish itself.
DialogAnswer::~DialogAnswer() { finish(); }
