#pragma once
// The two back ends of the caller's line in the end-to-end tests: the FOSSIL
// service, or the built-in UART driver over the modelled UART. A suite whose
// door calls are to run over both is declared once and its tests written
// with TEST_P:
//
//     QUORIX_OVER_BOTH_BACK_ENDS(E2eVoting);
//     TEST_P(E2eVoting, ...) { ... }   // runs as .../Fossil and .../Uart
//
// Every door call made inside such a test takes the test's back end; a plain
// TEST's door calls use the FOSSIL service. A test that sets QUORIX_COM<N>
// itself passes its line through PortSetting(DoorCallBackEnd, Line).
#include <gtest/gtest.h>
#include <string>

enum class PortBackEnd { Fossil, Uart };

// What QUORIX_COM<N> holds for Line ("/dev/pts/7", "fd:5") over BackEnd.
inline std::string PortSetting(PortBackEnd BackEnd, const std::string& Line) {
    return BackEnd == PortBackEnd::Uart ? "uart:" + Line : Line;
}

// The back end of the test that runs now.
inline PortBackEnd DoorCallBackEnd = PortBackEnd::Fossil;

class OverBothBackEnds : public ::testing::TestWithParam<PortBackEnd> {
  protected:
    void SetUp() override { DoorCallBackEnd = GetParam(); }
    void TearDown() override { DoorCallBackEnd = PortBackEnd::Fossil; }
};

inline std::string BackEndName(const ::testing::TestParamInfo<PortBackEnd>& Info) {
    return Info.param == PortBackEnd::Uart ? "Uart" : "Fossil";
}

#define QUORIX_OVER_BOTH_BACK_ENDS(Suite)                                                          \
    class Suite : public OverBothBackEnds {};                                                      \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(PortBackEnd::Fossil, PortBackEnd::Uart),   \
                             BackEndName)
