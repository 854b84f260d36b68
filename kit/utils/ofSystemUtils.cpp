#include "ofSystemUtils.h"

#include <gtk/gtk.h>

#include "ofAppRunner.h"
#include "ofGtk.h"
#include "ofLog.h"
#include "ofMainThread.h"

namespace {

// The pictures folder when it exists, else home.
std::string startFolder() {
  const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  if (pictures != nullptr && g_file_test(pictures, G_FILE_TEST_IS_DIR)) return pictures;
  return g_get_home_dir();
}

// Takes the dialog off the screen and waits until the X server has seen it go, so that
// nothing of it is left when the caller draws its next frame.
void closeDialog(GtkWidget* dialog) {
  gtk_widget_hide(dialog);
  gtk_widget_destroy(dialog);
  ofGtkPumpEvents();
  gdk_display_sync(gdk_display_get_default());
  ofGtkPumpEvents();
}

// A dialog can be shown: the run is not ending, on the main thread, with GTK running. Logs
// why not as caller.
bool canShowDialog(const char* caller) {
  if (ofQuitAsked()) {
    ofLogNotice(caller) << "the program is ending; no dialog shown";
    return false;
  }
  if (!ofIsMainThread()) {
    ofLogError(caller) << "called off the main thread; no dialog shown";
    return false;
  }
  if (!ofGtkInit()) {
    ofLogError(caller) << "GTK is not available; no dialog shown";
    return false;
  }
  return true;
}

// Cancels every dialog on the screen once the run is to end, so that a modal one (and the
// file chooser's question over it) gives way to a SIGTERM as it does to its own Escape.
gboolean cancelWhenEnding(gpointer) {
  if (!ofQuitAsked()) return G_SOURCE_CONTINUE;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

// The dialog's answer, or GTK_RESPONSE_NONE when the run came to its end while it was being
// built and so it was never shown.
gint runDialog(GtkWidget* dialog) {
  gtk_widget_realize(dialog);
  if (ofQuitAsked()) return GTK_RESPONSE_NONE;
  const guint watch = g_timeout_add(100, cancelWhenEnding, nullptr);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(watch);
  return response;
}

}  // namespace

ofFileDialogResult ofSystemSaveDialog(std::string defaultName, std::string messageName) {
  ofFileDialogResult result;
  if (!canShowDialog("ofSystemSaveDialog")) return result;

  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      messageName.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, startFolder().c_str());
  gtk_file_chooser_set_current_name(chooser, defaultName.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  if (runDialog(dialog) == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(chooser);
    if (path != nullptr) {
      gchar* name = g_path_get_basename(path);
      result.filePath = path;
      result.fileName = name;
      result.bSuccess = true;
      g_free(name);
      g_free(path);
    } else {
      ofLogError("ofSystemSaveDialog") << "the chosen location is not a local file";
    }
  }
  closeDialog(dialog);
  return result;
}

void ofSystemAlertDialog(std::string errorMessage) {
  if (!canShowDialog("ofSystemAlertDialog")) {
    ofLogError("ofSystemAlertDialog") << errorMessage;
    return;
  }
  const std::string text = ofGtkValidText(errorMessage);
  const size_t lineEnd = text.find('\n');
  const std::string headline = text.substr(0, lineEnd);
  const std::string details = lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, nullptr);
  // Set as properties, never as a format string; markup stays off.
  g_object_set(dialog, "text", headline.c_str(), "use-markup", FALSE, nullptr);
  if (!details.empty()) g_object_set(dialog, "secondary-text", details.c_str(), "secondary-use-markup", FALSE, nullptr);
  // A word longer than a line (a path) breaks between characters, so that the message fits
  // the screen, and without a hyphen, which the word does not hold.
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* child = labels; child != nullptr; child = child->next) {
    if (!GTK_IS_LABEL(child->data)) continue;
    GtkLabel* label = GTK_LABEL(child->data);
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    PangoAttrList* given = gtk_label_get_attributes(label);
    PangoAttrList* attributes = given != nullptr ? pango_attr_list_copy(given) : pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
  }
  g_list_free(labels);
  gtk_window_set_title(GTK_WINDOW(dialog), headline.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (runDialog(dialog) == GTK_RESPONSE_NONE) ofLogError("ofSystemAlertDialog") << errorMessage;
  closeDialog(dialog);
}
