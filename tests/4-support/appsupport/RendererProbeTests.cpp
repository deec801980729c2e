// The renderer record: which GL names are software rasterisers, how a probe child's answer reads, and the probe
// itself run as a child process (a shell that prints what a probe would).
#include "mavrel/support/AppearanceManager.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

using namespace mavrel;

namespace {

// Runs the probe and waits for its answer (or gives up after a few seconds).
std::optional<GLRendererKind> probeWith(const QString& program, const QStringList& arguments)
{
    AppearanceManager m([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    m.setRendererProbeCommand(program, arguments);
    QEventLoop loop;
    int answers = 0;
    QObject::connect(&m, &AppearanceManager::rendererProbed, &loop, [&] {
        ++answers;
        loop.quit();
    });
    QTimer::singleShot(8000, &loop, &QEventLoop::quit);
    m.probeRenderer();
    m.probeRenderer();   // once per session: a second call starts nothing
    if (!m.renderer())
        loop.exec();
    EXPECT_LE(answers, 1);
    return m.renderer();
}

} // namespace

TEST(RendererProbe, NamesOfSoftwareRasterisersAreSoftware)
{
    const struct {
        std::optional<QByteArray> name;
        GLRendererKind kind;
    } cases[] = {
        {std::nullopt, GLRendererKind::none},
        {QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)"), GLRendererKind::software},
        {QByteArray("softpipe"), GLRendererKind::software},
        {QByteArray("Mesa DRI swrast"), GLRendererKind::software},
        {QByteArray("Google SwiftShader"), GLRendererKind::software},
        {QByteArray("Software Rasterizer"), GLRendererKind::software},
        {QByteArray("  "), GLRendererKind::software},
        {QByteArray(), GLRendererKind::software},
        // A hardware driver built with LLVM is still hardware.
        {QByteArray("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49)"), GLRendererKind::hardware},
        {QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), GLRendererKind::hardware},
        {QByteArray("NVIDIA GeForce GTX 1650/PCIe/SSE2"), GLRendererKind::hardware},
        {QByteArray("virgl (Mesa Intel(R) Xe Graphics)"), GLRendererKind::hardware},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyGLRenderer(c.name), c.kind) << (c.name ? c.name->constData() : "(no context)");
}

TEST(RendererProbe, TheChildsAnswerReads)
{
    const struct {
        QByteArray output;
        bool exitedNormally;
        GLRendererKind kind;
    } cases[] = {
        {"renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n", true, GLRendererKind::software},
        {"renderer: Mesa Intel(R) Xe Graphics (TGL GT2)\n", true, GLRendererKind::hardware},
        {"renderer: none\n", true, GLRendererKind::none},
        {"qt.qpa.xcb: a warning first\nrenderer: AMD Radeon Pro\n", true, GLRendererKind::hardware},
        {"renderer: \n", true, GLRendererKind::software},
        // A child that crashed or said nothing readable: the safe answer.
        {"renderer: AMD Radeon Pro\n", false, GLRendererKind::software},
        {"", true, GLRendererKind::software},
        {"something else\n", true, GLRendererKind::software},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppearanceManager::rendererFromProbeOutput(c.output, c.exitedNormally), c.kind) << c.output.constData();
}

TEST(RendererProbe, RunsTheChildOnceAndKeepsItsAnswer)
{
    EXPECT_EQ(probeWith(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo 'renderer: Mesa Intel(R) UHD Graphics 620'")}),
              GLRendererKind::hardware);
    EXPECT_EQ(probeWith(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo 'renderer: llvmpipe (LLVM 15)'")}),
              GLRendererKind::software);
    EXPECT_EQ(probeWith(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo 'renderer: AMD Radeon'; exit 3")}),
              GLRendererKind::software);
    // A probe that cannot start leaves no room for a GL context either.
    EXPECT_EQ(probeWith(QStringLiteral("/nonexistent/mavrel-probe"), {}), GLRendererKind::software);
}

TEST(RendererProbe, WithoutACommandTheRendererStaysUnknownAndCountsAsSoftware)
{
    AppearanceManager m([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    m.probeRenderer();
    EXPECT_EQ(m.renderer(), std::nullopt);
    EXPECT_TRUE(m.softwareRenderer());
}
