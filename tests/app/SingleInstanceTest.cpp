#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include "app/SingleInstance.h"

namespace {

// A channel name of this test process only, so a running program is never disturbed.
QString TestName(const char* Tag)
{
    return QStringLiteral("HalovaneInstanceTest-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(Tag));
}

} // namespace

TEST(SingleInstance, NameCarriesTheBaseNameAndTheUser)
{
    EXPECT_EQ(TSingleInstance::NameForUser(),
              QStringLiteral("HalovaneLightControlPanel-%1").arg(::getuid()));
}

TEST(SingleInstance, OnlyTheFirstClaimWinsAndNothingStaysBehind)
{
    const QString Name = TestName("claim");
    auto First = std::make_unique<TSingleInstance>(Name);
    TSingleInstance Second(Name);
    ASSERT_TRUE(First->Claim());
    EXPECT_FALSE(Second.Claim());
    // The owner goes (as after a crash): the name is free at once.
    First.reset();
    EXPECT_TRUE(Second.Claim());
}

TEST(SingleInstance, ASecondStartsMessageReachesTheOwner)
{
    const QString Name = TestName("send");
    TSingleInstance Owner(Name);
    ASSERT_TRUE(Owner.Claim());
    QSignalSpy Received(&Owner, &TSingleInstance::MessageReceived);

    EXPECT_TRUE(TSingleInstance::Send(Name, QString::fromLatin1(ACTIVATE_MESSAGE)));
    EXPECT_TRUE(TSingleInstance::Send(Name, QString::fromLatin1(ACTIVATE_MESSAGE)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received.size() >= 2; }, 3000));
    ASSERT_EQ(Received.size(), 2);
    EXPECT_EQ(Received.at(0).at(0).toString(), QStringLiteral("HALO_ACTIVATE"));
}

TEST(SingleInstance, SendingWithoutAnOwnerFails)
{
    EXPECT_FALSE(TSingleInstance::Send(TestName("nobody"), QStringLiteral("HALO_ACTIVATE"), 500));
}
