/*
 * Builds a GTK message dialog from the headline, body and buttons and shows it without blocking.
 * The answer comes back through a heap copy of the callback: the response handler calls it, and
 * the signal's destroy notify deletes it. Responses arrive when the loop pumps GTK events.
 */
#include "ofAlertSheet.h"

#include <gtk/gtk.h>

#include "ofAppRunner.h"
#include "ofGtk.h"

namespace {
// Button codes start at OF_ALERT_FIRST_BUTTON, while GTK's own negative codes, such as closing the
// window, become OF_ALERT_CLOSED. Destroying the dialog disconnects the handler, which frees the
// callback through deleteCallback.
void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* onEnd = static_cast<std::function<void(int)>*>(data);
  (*onEnd)(response >= OF_ALERT_FIRST_BUTTON ? response : OF_ALERT_CLOSED);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void deleteCallback(gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); }
}  // namespace

void ofBeginAlertSheet(const std::string& headline, const std::string& body, const std::vector<std::string>& buttons,
                       std::function<void(int)> onEnd) {
  if (!ofGtkInit()) {
    onEnd(OF_ALERT_CLOSED);
    return;
  }
  const std::string title = ofGtkValidText(headline);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, nullptr);
  // Set as properties, never as a format string; markup stays off.
  g_object_set(dialog, "text", title.c_str(), "use-markup", FALSE, "secondary-text", ofGtkValidText(body).c_str(),
               "secondary-use-markup", FALSE, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // The first button answers 1000, the second 1001, and so on.
  int code = OF_ALERT_FIRST_BUTTON;
  for (const std::string& label : buttons) {
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), ofGtkValidText(label).c_str(), code++);
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
  }
  // Starting GTK and building the dialog take a while: an Escape pressed meanwhile is
  // looked for last, just before the dialog comes on the screen.
  gtk_widget_realize(dialog);
  // No handler is connected yet, so onEnd runs here directly, once.
  if (ofQuitAsked()) {
    gtk_widget_destroy(dialog);
    onEnd(OF_ALERT_CLOSED);
    return;
  }
  g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), new std::function<void(int)>(std::move(onEnd)),
                        deleteCallback, GConnectFlags(0));
  gtk_widget_show_all(dialog);
  gdk_display_flush(gtk_widget_get_display(dialog));
}
