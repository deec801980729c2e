#pragma once
// The process-wide measurement a service uses when none is given: `None` until a model registers its own.
#include <memory>
#include <mutex>

namespace mavrel::monitordetail {

template <class Interface, class None>
class DefaultMeasurement {
public:
    std::shared_ptr<Interface> get()
    {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void set(std::shared_ptr<Interface> measurement)
    {
        std::lock_guard lock(mutex_);
        current_ = measurement ? std::move(measurement) : std::make_shared<None>();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Interface> current_ = std::make_shared<None>();
};

} // namespace mavrel::monitordetail
