#include "ofGtk.h"

#include <gtk/gtk.h>

#include <clocale>

#include "ofLog.h"
#include "ofXErrors.h"

namespace {
enum class GtkStart { notYet, running, failed };
GtkStart gtkState = GtkStart::notYet;
}  // namespace

bool ofGtkInit() {
  if (gtkState == GtkStart::notYet) {
    gtkState = gtk_init_check(nullptr, nullptr) ? GtkStart::running : GtkStart::failed;
    // GTK takes the user's locale for its texts; numbers stay in the C form the program
    // and its libraries read and write.
    std::setlocale(LC_NUMERIC, "C");
    // GTK puts in its own X error handler, which passes over the window's errors without
    // a word: ours goes back in front of it and hands it those on GTK's own connection.
    if (gtkState == GtkStart::running) ofHandleXErrorsAgain();
    if (gtkState == GtkStart::failed) ofLog(OF_LOG_ERROR, "GTK could not start: dialogs are unavailable");
  }
  return gtkState == GtkStart::running;
}

void ofGtkPumpEvents() {
  if (gtkState != GtkStart::running) return;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

std::string ofGtkValidText(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}
