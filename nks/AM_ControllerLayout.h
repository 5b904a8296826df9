#pragma once
// The controller layout: pages of named sections of named parameters, in
// knob order. The audio manager hands it out for controller hosts; the NKS
// code turns it into controller pages of eight slots. Plain values, copied
// and destroyed with their lists.

#include "AudioModulesFrame/AM_ParamDef.h"

#include <string>
#include <utility>
#include <vector>

/// One knob: its label and the parameter record it moves (not owned), or none.
class AM_ControllerLayoutParameter
{
public:
    AM_ControllerLayoutParameter(std::string label, const ParamDef* record) : name(std::move(label)), parameter(record) {}
    virtual ~AM_ControllerLayoutParameter() = default;
    AM_ControllerLayoutParameter(const AM_ControllerLayoutParameter&) = default;
    AM_ControllerLayoutParameter& operator=(const AM_ControllerLayoutParameter&) = default;

    std::string name;
    const ParamDef* parameter = nullptr;
};

/// A named run of knobs on a page.
class AM_ControllerLayoutPageSection
{
public:
    AM_ControllerLayoutPageSection(std::string label, std::vector<AM_ControllerLayoutParameter> list)
        : name(std::move(label)), parameters(std::move(list))
    {
    }
    virtual ~AM_ControllerLayoutPageSection() = default;
    AM_ControllerLayoutPageSection(const AM_ControllerLayoutPageSection&) = default;
    AM_ControllerLayoutPageSection& operator=(const AM_ControllerLayoutPageSection&) = default;

    std::string name;
    std::vector<AM_ControllerLayoutParameter> parameters;
};

/// A named page of sections.
class AM_ControllerLayoutPage
{
public:
    AM_ControllerLayoutPage(std::string label, std::vector<AM_ControllerLayoutPageSection> list)
        : name(std::move(label)), sections(std::move(list))
    {
    }
    virtual ~AM_ControllerLayoutPage() = default;
    AM_ControllerLayoutPage(const AM_ControllerLayoutPage&) = default;
    AM_ControllerLayoutPage& operator=(const AM_ControllerLayoutPage&) = default;

    std::string name;
    std::vector<AM_ControllerLayoutPageSection> sections;
};
