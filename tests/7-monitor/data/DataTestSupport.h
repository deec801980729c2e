/*
 * Shared fixtures for the widget data tests: a base class that pins locale and temperature unit, a
 * sink that records log lines, and a helper that runs queued main-thread events. Both the base
 * class and the sink replace process-wide state and keep the former locale or sink to put back.
 */
#pragma once
#include "mavrel/monitor/data/WidgetDataFormat.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>

#include <gtest/gtest.h>

#include <mutex>

namespace data_test {

// Formats in en_US with a fixed temperature unit, restored afterwards.
class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The reader looks at the member on each call, so a test changes the unit by assigning to
        // it. It captures this, so TearDown must remove it before the fixture dies.
        mavrel::widgetDataFormat::setTemperatureUnitReader([this] { return unit; });
    }
    void TearDown() override
    {
        mavrel::widgetDataFormat::setTemperatureUnitReader(nullptr);
        QLocale::setDefault(saved_);
    }
    mavrel::TemperatureUnitFormat unit = mavrel::TemperatureUnitFormat::celsius;

private:
    QLocale saved_;
};

// Collects the log lines written while it lives.
class LogCapture : public tolvane::LogSink {
public:
    static std::shared_ptr<LogCapture> install()
    {
        auto c = std::make_shared<LogCapture>();
        c->previous_ = tolvane::AppLogger::setSink(c);
        return c;
    }
    ~LogCapture() override = default;
    // Restoring the former sink is an explicit step; the destructor does not do it.
    void uninstall() { tolvane::AppLogger::setSink(previous_); }
    void write(const tolvane::LogRecord& record) override
    {
        std::lock_guard lock(m_);
        lines_.push_back(record);
    }
    std::vector<tolvane::LogRecord> lines() const
    {
        std::lock_guard lock(m_);
        return lines_;
    }

private:
    mutable std::mutex m_;
    std::vector<tolvane::LogRecord> lines_;
    std::shared_ptr<tolvane::LogSink> previous_;
};

// Runs what was posted to the main thread.
inline void drainMain()
{
    // A handler may post further events, hence several passes.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace data_test
