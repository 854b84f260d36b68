/*
 * A test thread uses these in place of the program's loop: each turn runs the queued main-thread
 * calls and pumps GTK events, then sleeps 5 ms. The other helpers find the mapped message dialog
 * and read its labels, buttons and on-screen geometry.
 */
#include "YesNoDialogProbe.h"

#include <thread>

#include "ofGtk.h"
#include "ofMainThread.h"

void MainLoop::turn() {
  ofRunMainThreadCalls();
  ofGtkPumpEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

GtkWidget* shownDialog() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

std::vector<GtkLabel*> labelsOf(GtkWidget* dialog) {
  std::vector<GtkLabel*> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_LABEL(c->data)) labels.push_back(GTK_LABEL(c->data));
  g_list_free(children);
  return labels;
}

GtkWidget* button(GtkWidget* dialog, int response) {
  return gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
}

GdkRectangle screenBox(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  gint ox = 0, oy = 0, x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  // The toplevel window's screen origin plus the widget's offset inside it gives screen
  // coordinates, e.g. origin (100, 50) and offset (12, 30) put the widget at (112, 80).
  return {ox + x, oy + y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

bool settled(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  return window != nullptr && gdk_window_is_viewable(window) &&
         gdk_window_get_width(window) == gtk_widget_get_allocated_width(dialog) &&
         gdk_window_get_height(window) == gtk_widget_get_allocated_height(dialog);
}
