/*
 * A front end whose attach accepts a machine without touching it and whose detach does nothing; a
 * namespace-scope initializer hands its factory to register_frontend, and that factory ignores its
 * options.
 */
#include "headless.h"

namespace pc {

namespace {

class Headless final : public Frontend {
  public:
    const char* name() const override { return "headless"; }
    ClockMode default_clock() const override { return ClockMode::virtual_time; }
    bool is_headless() const override { return true; }
    bool attach(Machine&) override { return true; }
    void detach(Machine&, int) override {}
};

const bool registered = register_frontend({"headless", create_headless});

} // namespace

std::unique_ptr<Frontend> create_headless(const FrontendOptions&) {
    (void)registered;
    return std::make_unique<Headless>();
}

} // namespace pc
