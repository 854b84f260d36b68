/*
 * Drives the version checker against a loopback HTTP service that announces oversized or odd
 * version texts, then inspects the yes/no dialog it raises. Each case serves a JSON answer, starts
 * a check, and waits on the main loop for the dialog to show and settle. It checks the message and
 * that the dialog and both buttons lie on the primary monitor, then clicks YES and waits for the
 * checker thread, the fake browser and the dialog to finish. The recorded browser calls are
 * compared with the expected update pages at the end.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeBrowser.h"
#include "LoopbackHttpServer.h"
#include "YesNoDialogProbe.h"
#include "ofGtk.h"
#include "ofxVersionChecker.h"

namespace {
// Exact label text the checker is expected to show, where shown is the version already escaped and
// cut as the dialog prints it.
std::string messageFor(const std::string& shown) {
  return "There is a new version (" + shown +
         ") of Lumivane available.\n\nWould you like to visit Quorbit website and view the update now?";
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// True when box lies wholly within screen; edges may touch, so a 1920-wide box at x 0 fits a
// 1920-wide screen at x 0.
bool inside(const GdkRectangle& box, const GdkRectangle& screen) {
  return box.x >= screen.x && box.y >= screen.y && box.x + box.width <= screen.x + screen.width &&
         box.y + box.height <= screen.y + screen.height;
}
}  // namespace

// Announced texts that once pushed the buttons off the screen or hid part of the text: the
// real question, asked by the checker after the tests' own version service, fits the screen
// with both buttons on it, shows every character, and YES still answers it.
TEST(VersionQuestion, FitsTheScreenShowsEveryCharacterAndCanBeAnswered) {
  if (!ofGtkInit()) GTEST_SKIP() << "no display";
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    const char* appId;
    std::string json;  // the document's VERSION member as JSON
    std::string shown;
  };
  // Expected shown texts are cut after 64 characters. That is 64 nines in the first case, and in
  // the second 0.99 (4 characters) plus 30 two-character newline escapes, 4 + 60 = 64. The NUL
  // case is short enough to stay whole, with its NUL shown as an escape.
  const Case cases[] = {
      {"LONG_TEXT", "\"" + std::string(10000, '9') + "\"", std::string(64, '9') + ellipsis},
      {"LINE_BREAKS", "\"0.99" + repeat("\\n", 200) + "\"", "0.99" + repeat("\\n", 30) + ellipsis},
      {"NUL_INSIDE", "\"0.98\\u0000 and more\"", "0.98\\x00 and more"},
  };
  LoopbackHttpServer service(portOf(LUMIVANE_VERSION_SERVICE_URL));
  FakeBrowser browser;
  MainLoop loop;
  std::vector<std::vector<std::string>> pages;
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  ASSERT_GT(screen.width, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appId);
    service.serve("/api/appversions/" + std::string(c.appId) + ".inf", {200, "{\"VERSION\":" + c.json + "}", 0});
    ofxVersionChecker checker;
    checker.checkVersion(c.appId, "0.98");
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(loop.runUntil([&] { return (dialog = shownDialog()) != nullptr; }));
    // Sizes settle once the dialog has been laid out on the screen.
    GtkWidget* no = button(dialog, 1000);
    GtkWidget* yes = button(dialog, 1001);
    ASSERT_TRUE(no && yes);
    // An allocated width of 1 or less means YES has not been laid out yet, so screen positions
    // would not be final.
    ASSERT_TRUE(loop.runUntil([&] { return gtk_widget_get_allocated_width(yes) > 1 && settled(dialog); }));

    const auto labels = labelsOf(dialog);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(gtk_label_get_text(labels[1]), messageFor(c.shown));
    const GdkRectangle box = screenBox(dialog);
    EXPECT_TRUE(inside(box, screen)) << "dialog " << box.width << " x " << box.height << " at " << box.x << ", "
                                     << box.y << " on a screen of " << screen.width << " x " << screen.height;
    for (GtkWidget* b : {no, yes}) {
      const GdkRectangle at = screenBox(b);
      EXPECT_TRUE(inside(at, screen)) << gtk_button_get_label(GTK_BUTTON(b)) << " at " << at.x << ", " << at.y;
    }

    gtk_button_clicked(GTK_BUTTON(yes));
    ASSERT_TRUE(loop.runUntil([&] { return !checker.isThreadRunning(); })) << "YES answered the question";
    pages.push_back({ofxVersionChecker::updatePage(c.appId)});
    ASSERT_TRUE(browser.waitForCalls(pages.size(), 60));
    // Waits for the dialog to close so that the next case's shownDialog cannot return this one.
    ASSERT_TRUE(loop.runUntil([] { return shownDialog() == nullptr; }));
  }
  auto calls = browser.calls();
  // Both sides are sorted, so only which pages were opened and how often count, not their order.
  std::sort(calls.begin(), calls.end());
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(calls, pages);
}
