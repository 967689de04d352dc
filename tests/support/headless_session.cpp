#include "headless_session.h"

#include <gtest/gtest.h>

#include "platform/frontend/headless/headless.h"

namespace test_support {

std::unique_ptr<pc::Session> open_headless_session(const std::string& keys) {
    pc::SessionConfig config;
    config.display = "headless";
    config.clock = pc::ClockMode::virtual_time;
    config.keys = keys;
    config.audio = "none";
    std::string error;
    auto session = pc::Session::open(config, pc::create_headless({}), error);
    if (!session) ADD_FAILURE() << error;
    return session;
}

void keep_standard_output(pc::Session& session, std::string& out) {
    session.dos().set_output_hook(
        [&out](pc::dos::OutputStream stream, const uint8_t* bytes, std::size_t n) {
            if (stream == pc::dos::OutputStream::standard_output)
                out.append(reinterpret_cast<const char*>(bytes), n);
        });
}

} // namespace test_support
