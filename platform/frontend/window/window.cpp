#include "window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <errno.h> // program_invocation_short_name
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "picture.h"
#include "platform/frontend/audio/speaker.h"
#include "platform/frontend/quiet_stderr.h"
#include "platform/frontend/snapshot.h"
#include "sdl_keys.h"

namespace pc {
namespace {

constexpr auto frame_interval = std::chrono::microseconds(1000000 / 60);

uint64_t host_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The VGA's blink now: the cursor every 16 frames of 70 Hz, blinking text every 32.
BlinkPhase blink_phase() {
    const uint64_t ms = host_ms();
    return BlinkPhase{(ms / 229) % 2 == 0, (ms / 457) % 2 == 0};
}
uint8_t phase_bits(BlinkPhase p) {
    return static_cast<uint8_t>((p.cursor_on ? 1 : 0) | (p.text_on ? 2 : 0));
}

// The socket of the window's X connection, which the frame clock watches for events; -1 on
// other video drivers.
int x11_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

class WindowFrontend final : public Frontend, public MachineObserver {
  public:
    WindowFrontend(SDL_Window* w, SDL_Renderer* r) : window_(w), renderer_(r) {}
    ~WindowFrontend() override {
        stop_frames();
        close();
    }
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    const char* name() const override { return "window"; }
    ClockMode default_clock() const override { return ClockMode::real_time; }

    bool attach(Machine& m) override {
        m_ = &m;
        m.add_observer(this);
        x11_fd_ = x11_connection(window_);
        redraw(true);
        stop_ = false;
        frames_ = std::thread([this] { frame_clock(); });
        return true;
    }
    void detach(Machine& m, int) override {
        if (m_ == nullptr) return;
        stop_frames();
        redraw(true);
        m.remove_observer(this);
        m_ = nullptr;
    }

    void on_event(const MachineEvent& e) override {
        if (e.kind != EventKind::key && e.kind != EventKind::bios) service(false);
    }
    void on_key_request(KeyAsk how) override { service(how == KeyAsk::read); }
    void on_idle() override {
        service(false);
        // A screen changed since the last frame is owed to the person: the next frame wakes the
        // machine to draw it.
        if (!frame_owed_.load() && screen_key(*m_, blink_phase()) != shown_)
            frame_owed_.store(true);
    }
    void on_poll() override { service(false); }

  private:
    void service(bool now);
    void redraw(bool force);
    void present();
    void fit_window(int width, int height);
    void close();
    void feed(uint8_t code) { pending_.push_back(code); }
    void frame_clock();
    bool idle_machine_needs_frame();
    void stop_frames();

    Machine* m_ = nullptr;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int tex_w_ = 0;
    int tex_h_ = 0;
    bool in_service_ = false;
    bool exposed_ = false;         // the window must be painted again, changed or not
    std::vector<uint8_t> shown_;   // screen_key of the picture on show
    std::vector<uint8_t> pending_; // scan codes waiting for room in the keyboard controller

    // The frame clock: 60 times a second a frame is due and the machine is asked for a poll and
    // woken, so the window follows a busy program and SDL's events are read (on the CPU's thread,
    // as SDL wants) while the program runs or idles.
    std::atomic<bool> frame_due_{false};
    // An idle machine is woken only when there is something to do: events on the X connection
    // (keys, the window's close or exposure), a changed screen (frame_owed_), or a blink phase
    // that the picture shows (blinks_). Without an X connection to watch, every frame wakes it.
    int x11_fd_ = -1;
    std::atomic<bool> frame_owed_{false};
    std::atomic<bool> blinks_{true};
    std::atomic<uint8_t> shown_phase_{0};
    std::thread frames_;
    std::mutex frames_mutex_;
    std::condition_variable frames_cv_;
    bool stop_ = false;
};

void WindowFrontend::frame_clock() {
    using clock = std::chrono::steady_clock;
    std::unique_lock lock(frames_mutex_);
    clock::time_point next = clock::now() + frame_interval;
    while (!frames_cv_.wait_until(lock, next, [this] { return stop_; })) {
        frame_due_.store(true);
        m_->request_poll();
        if (idle_machine_needs_frame()) m_->clock.wake();
        const clock::time_point now = clock::now();
        next += frame_interval;
        if (next <= now) next = now + frame_interval; // a late thread skips
    }
}

bool WindowFrontend::idle_machine_needs_frame() {
    if (x11_fd_ < 0) return true;
    if (frame_owed_.exchange(false)) return true;
    if (blinks_.load() && phase_bits(blink_phase()) != shown_phase_.load()) return true;
    pollfd fd{x11_fd_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

void WindowFrontend::stop_frames() {
    if (!frames_.joinable()) return;
    {
        std::lock_guard lock(frames_mutex_);
        stop_ = true;
    }
    frames_cv_.notify_all();
    frames_.join();
}

void WindowFrontend::close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontend::service(bool now) {
    if (in_service_ || m_ == nullptr) return;
    in_service_ = true;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            exposed_ = true;
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            // A session finishes (logs, WAV header) and takes the window down; without one
            // the run ends here.
            in_service_ = false;
            m_->end_run(130);
            m_->remove_observer(this);
            stop_frames();
            close();
            std::fflush(nullptr);
            std::_Exit(130);
        }
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            // A key held down repeats its make code, as a PC keyboard's typematic does.
            kbd::Key key = pc_key_of(e.key.keysym.scancode);
            // Ctrl+Pause is Ctrl+Break: the keyboard sends it as E0 46.
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            if (e.key.keysym.scancode == SDL_SCANCODE_PAUSE && ctrl) key = kbd::break_key;
            for (uint8_t code : kbd::press_codes(key, e.type == SDL_KEYUP, ctrl))
                feed(code);
        }
    }
    std::size_t fed = 0;
    while (fed < pending_.size() && m_->feed(pending_[fed]))
        ++fed;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(fed));
    if (now || frame_due_.exchange(false)) redraw(false);
    in_service_ = false;
}

// Draws the screen unless it is the picture on show already (and the window was not exposed).
void WindowFrontend::redraw(bool force) {
    const BlinkPhase phase = blink_phase();
    std::vector<uint8_t> key = screen_key(*m_, phase);
    if (!force && !exposed_ && key == shown_) return;
    // Whether a change of phase alone changes the picture (a cursor or blinking text shows).
    blinks_.store(screen_key(*m_, BlinkPhase{!phase.cursor_on, !phase.text_on}) != key);
    shown_phase_.store(phase_bits(phase));
    // A blink of the cursor alone redraws and uploads its one cell of the picture on show.
    const std::optional<TextCell> cell =
        force || exposed_ || texture_ == nullptr ? std::nullopt : cursor_blink_cell(shown_, key);
    shown_ = std::move(key);
    exposed_ = false;
    if (cell) {
        const Picture c = draw_text_cell(*m_, *cell, phase);
        const SDL_Rect at{cell->col * c.width, cell->row * c.height, c.width, c.height};
        SDL_UpdateTexture(texture_, &at, c.pixels.data(), c.width * 4);
        present();
        return;
    }
    const Picture p = draw_screen(*m_, phase);
    if (texture_ == nullptr || p.width != tex_w_ || p.height != tex_h_) {
        fit_window(p.width, p.height);
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     p.width, p.height);
        tex_w_ = p.width;
        tex_h_ = p.height;
        SDL_RenderSetLogicalSize(renderer_, p.width, p.height);
    }
    if (texture_ == nullptr) return;
    SDL_UpdateTexture(texture_, nullptr, p.pixels.data(), p.width * 4);
    present();
}

void WindowFrontend::present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// A new screen size (text 640 x 400, graphics 640 x 350 or 480) resizes the window to the new
// size at the whole factor it was shown at, so no row of a taller mode falls outside it.
void WindowFrontend::fit_window(int width, int height) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int shown_w = tex_w_ > 0 ? tex_w_ : 640;
    const int shown_h = tex_h_ > 0 ? tex_h_ : 400;
    const int scale = std::max(1, std::min(w / shown_w, h / shown_h));
    if (w != width * scale || h != height * scale)
        SDL_SetWindowSize(window_, width * scale, height * scale);
}

// The largest integer factor at which a 640 x 480 screen fits the display's usable area.
int window_scale() {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return 1;
    return std::max(1, std::min((r.w - 32) / 640, (r.h - 64) / 480));
}

// SDL falls back to drivers that show nothing when no display answers; a window chosen
// automatically must be one a person can see.
bool invisible_fallback() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return true;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || name != asked;
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// SDL's video, with SDL's own complaints kept off standard error. A window nobody can see is
// refused unless SDL_VIDEODRIVER asks for one; asked for by name, that says why.
bool init_video(const FrontendOptions& options) {
    bool invisible = false;
    {
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            invisible = true;
        } else if (invisible_fallback()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            invisible = true;
        }
    }
    if (!invisible) return true;
    if (!options.automatic) {
        if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY"))
            std::fputs("pc: no display for the window (DISPLAY is unset); use "
                       "PC_DISPLAY=terminal or headless\n",
                       stderr);
        else
            std::fputs("pc: no display for the window (none answers at DISPLAY or "
                       "WAYLAND_DISPLAY); use PC_DISPLAY=terminal or headless\n",
                       stderr);
    }
    return false;
}

// The window's title: the name the program was started by (argv[0] without its folder).
const char* window_title() {
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? name : "PC";
}

// Whether r draws with OpenGL rasterised on the CPU (Mesa's llvmpipe or softpipe, as under Xvfb
// or without a graphics driver). There every present renders the whole window through the
// rasteriser's threads, several times the cost of SDL's own software renderer, which blits the
// texture into the window's shared-memory image.
bool cpu_rasterised_gl(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0) return false;
    const std::string_view name(info.name);
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned gl_renderer = 0x1F01;
    const unsigned char* what = get_string(gl_renderer);
    if (what == nullptr) return false;
    const std::string_view gl(reinterpret_cast<const char*>(what));
    return gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos ||
           gl.find("Software Rasterizer") != gl.npos;
}

// The renderer for w: SDL's first choice, unless that is OpenGL on the CPU and SDL_RENDER_DRIVER
// asks for nothing; then SDL's software renderer, presenting straight to the window's image.
SDL_Renderer* create_renderer(SDL_Window* w) {
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (r != nullptr && !env_set("SDL_RENDER_DRIVER") && cpu_rasterised_gl(r)) {
        // The window's own image, not a texture of yet another OpenGL renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_DestroyRenderer(r);
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
        if (r != nullptr) return r;
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        r = SDL_CreateRenderer(w, -1, 0);
    }
    if (r == nullptr) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

std::unique_ptr<Frontend> create_window(const FrontendOptions& options) {
    if (!init_video(options)) return nullptr;
    const int scale = window_scale();
    SDL_Window* w = SDL_CreateWindow(window_title(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     640 * scale, 400 * scale, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* r = w != nullptr ? create_renderer(w) : nullptr;
    if (r == nullptr) {
        if (!options.automatic)
            std::fprintf(stderr, "pc: the window front end cannot open a window: %s\n",
                         SDL_GetError());
        if (w != nullptr) SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Scaled by whole factors only, so that every PC pixel is the same square of pixels.
    SDL_RenderSetIntegerScale(r, SDL_TRUE);
    return std::make_unique<WindowFrontend>(w, r);
}

// Live speaker audio: the CPU thread hands the speaker's events over with their machine time;
// SDL's audio thread renders them a fixed latency behind the newest machine time it has seen.
class SdlAudio final : public AudioOutput {
  public:
    SdlAudio() = default;
    ~SdlAudio() override { shut(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open(Machine& m) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(audio_rate_hz);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512; // 11.6 ms a buffer
        want.callback = &SdlAudio::callback;
        want.userdata = this;
        SDL_AudioSpec got{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_ = &m;
        newest_ = m.now();
        m.add_observer(this);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void on_event(const MachineEvent& e) override {
        if (e.kind != EventKind::pit2 && e.kind != EventKind::spk) return;
        std::lock_guard lock(mutex_);
        events_.push_back(e);
        newest_ = std::max(newest_, e.time);
    }
    void on_idle() override {
        std::lock_guard lock(mutex_);
        newest_ = std::max(newest_, m_->now());
    }
    bool finish(Machine&) override {
        shut();
        return true;
    }

  private:
    static constexpr uint64_t latency_clocks = ms_to_clocks(30);
    static constexpr uint64_t resync_clocks = ms_to_clocks(120);

    static void callback(void* user, Uint8* stream, int len) {
        static_cast<SdlAudio*>(user)->fill(reinterpret_cast<int16_t*>(stream),
                                           static_cast<std::size_t>(len) / 2);
    }

    void fill(int16_t* out, std::size_t n) {
        std::lock_guard lock(mutex_);
        const uint64_t target = newest_ > latency_clocks ? newest_ - latency_clocks : 0;
        uint64_t at = position_;
        if (at + resync_clocks < target || at > target + resync_clocks) at = target;
        const uint64_t end = at + (n * pit_hz) / audio_rate_hz;
        buf_.clear();
        if (!started_ || at != position_) {
            wave_.seek(at);
            started_ = true;
        }
        std::size_t used = 0;
        for (; used < events_.size() && events_[used].time < end; ++used) {
            MachineEvent e = events_[used];
            e.time = std::max(e.time, at);
            wave_.event(e, buf_);
        }
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(used));
        wave_.render_until(end, buf_);
        buf_.resize(n, buf_.empty() ? int16_t{0} : buf_.back());
        std::copy(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(n), out);
        position_ = end;
    }

    void shut() {
        if (m_ != nullptr) m_->remove_observer(this);
        m_ = nullptr;
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        device_ = 0;
    }

    Machine* m_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;
    std::vector<MachineEvent> events_;
    uint64_t newest_ = 0;
    uint64_t position_ = 0;
    bool started_ = false;
    SpeakerWave wave_;
    std::vector<int16_t> buf_;
};

const bool registered = [] {
    register_frontend(window_frontend_entry());
    set_live_audio(&open_sdl_audio);
    set_png_writer(&png_snapshot);
    return true;
}();

} // namespace

FrontendEntry window_frontend_entry() {
    return FrontendEntry{"window", &create_window};
}

std::unique_ptr<AudioOutput> open_sdl_audio(Machine& m) {
    auto a = std::make_unique<SdlAudio>();
    if (!a->open(m)) return nullptr;
    return a;
}

} // namespace pc
