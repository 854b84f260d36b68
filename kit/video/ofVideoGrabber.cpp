#include "ofVideoGrabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ofLog.h"

namespace {
const char* const kModule = "ofVideoGrabber";
const char* const kDefaultSource = "v4l2src";
// A camera that has not delivered its first frame by then counts as not there.
const GstClockTime kStartTimeout = 5 * GST_SECOND;

bool initGStreamer() {
  static std::once_flag once;
  static bool ready = false;
  static std::string failure;
  std::call_once(once, [] {
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error);
    if (!ready) failure = error ? error->message : "unknown error";
    if (error) g_error_free(error);
  });
  if (!ready) ofLogError(kModule) << "GStreamer could not start: " << failure;
  return ready;
}

std::string messageText(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}
}  // namespace

struct ofVideoGrabber::Capture {
  GstElement* pipeline = nullptr;
  GstBus* bus = nullptr;
  // Handed over from the streaming thread: the newest frame not yet uploaded.
  std::mutex mutex;
  GstSample* newest = nullptr;
  std::vector<unsigned char> packed;

  static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<Capture*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    std::lock_guard<std::mutex> lock(self->mutex);
    if (self->newest) gst_sample_unref(self->newest);
    self->newest = sample;
    return GST_FLOW_OK;
  }

  void upload(GstSample* sample, ofTexture& texture, int width, int height) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !texture.isAllocated() || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    // GStreamer pads RGB rows to four bytes; the texture takes tightly packed rows.
    size_t row = size_t(width) * 3;
    size_t stride = map.size / size_t(height);
    if (stride >= row) {
      const unsigned char* pixels = map.data;
      if (stride != row) {
        packed.resize(row * size_t(height));
        for (int y = 0; y < height; ++y)
          std::memcpy(&packed[size_t(y) * row], map.data + size_t(y) * stride, row);
        pixels = packed.data();
      }
      texture.loadData(pixels, width, height, GL_RGB);
    }
    gst_buffer_unmap(buffer, &map);
  }

  GstSample* take() {
    std::lock_guard<std::mutex> lock(mutex);
    GstSample* sample = newest;
    newest = nullptr;
    return sample;
  }

  // Stopping joins the streaming threads, so no callback runs after this.
  ~Capture() {
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (bus) gst_object_unref(bus);
    if (newest) gst_sample_unref(newest);
  }
};

ofVideoGrabber::ofVideoGrabber() = default;

ofVideoGrabber::~ofVideoGrabber() { close(); }

bool ofVideoGrabber::initGrabber(int w, int h, bool useTexture) {
  close();
  if (w <= 0 || h <= 0) {
    ofLogError(kModule) << "cannot open a camera at " << w << " x " << h;
    return false;
  }
  if (!initGStreamer()) return false;

  const char* configured = std::getenv("LUMIVANE_CAMERA_SOURCE");
  std::string source = configured && *configured ? configured : kDefaultSource;

  GError* error = nullptr;
  GstElement* sourceBin = gst_parse_bin_from_description(source.c_str(), TRUE, &error);
  // A description with a mistake in it (an unknown property ...) may still give a bin;
  // it is refused all the same rather than run half-configured.
  if (!sourceBin || error) {
    ofLogWarning(kModule) << "no camera: \"" << source << "\" is not a usable source: "
                          << (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    if (sourceBin) gst_object_unref(gst_object_ref_sink(sourceBin));
    return false;
  }

  auto next = std::make_unique<Capture>();
  next->pipeline = gst_pipeline_new("camera");
  next->bus = gst_element_get_bus(next->pipeline);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!convert || !scale || !sink) {
    for (GstElement* e : {sourceBin, convert, scale, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    ofLogError(kModule) << "no camera: GStreamer's videoconvert, videoscale or appsink is missing";
    return false;
  }
  gst_bin_add_many(GST_BIN(next->pipeline), sourceBin, convert, scale, sink, nullptr);
  if (!gst_element_link_many(sourceBin, convert, scale, sink, nullptr)) {
    ofLogWarning(kModule) << "no camera: \"" << source << "\" gives no video to capture";
    return false;
  }

  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width",
                                      G_TYPE_INT, w, "height", G_TYPE_INT, h, nullptr);
  gst_app_sink_set_caps(GST_APP_SINK(sink), caps);
  gst_caps_unref(caps);
  // Only the newest frame matters; a slow main thread must not queue up old ones.
  g_object_set(sink, "max-buffers", 1, "drop", TRUE, "enable-last-sample", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Capture::onSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, next.get(), nullptr);

  // A missing device fails the state change at once; a source that fails later, or a
  // camera that never delivers, is caught by waiting for the first frame or an error.
  std::string failure;
  GstStateChangeReturn change = gst_element_set_state(next->pipeline, GST_STATE_PLAYING);
  if (change == GST_STATE_CHANGE_ASYNC) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        next->bus, kStartTimeout, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    if (!message) {
      failure = "it did not start within " + std::to_string(kStartTimeout / GST_SECOND) + " s";
    } else {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) failure = messageText(message);
      gst_message_unref(message);
    }
  } else if (change == GST_STATE_CHANGE_FAILURE) {
    GstMessage* message = gst_bus_pop_filtered(next->bus, GST_MESSAGE_ERROR);
    failure = message ? messageText(message) : "it could not be started";
    if (message) gst_message_unref(message);
  }
  if (!failure.empty()) {
    ofLogWarning(kModule) << "no camera: could not open \"" << source << "\": " << failure;
    return false;
  }

  capture = std::move(next);
  width = w;
  height = h;
  if (useTexture) texture.allocate(w, h, GL_RGB, true);
  return true;
}

void ofVideoGrabber::update() {
  if (!capture) return;

  // The newest frame goes up first, so that it stays when the camera has failed since.
  if (GstSample* sample = capture->take()) {
    capture->upload(sample, texture, width, height);
    gst_sample_unref(sample);
  }

  while (GstMessage* message = gst_bus_pop(capture->bus)) {
    bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    std::string text = failed ? messageText(message) : "";
    gst_message_unref(message);
    if (failed) {
      ofLogError(kModule) << "the camera stopped: " << text;
      stop();
      return;
    }
  }
}

void ofVideoGrabber::stop() { capture.reset(); }

void ofVideoGrabber::close() {
  stop();
  texture.clear();
  width = 0;
  height = 0;
}

ofTexture& ofVideoGrabber::getTextureReference() { return texture; }

float ofVideoGrabber::getWidth() const { return float(width); }

float ofVideoGrabber::getHeight() const { return float(height); }
