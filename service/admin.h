#pragma once
// The administrator's command line: "shopservice admin <command> [options]".

#include "servicesettings.h"

#include <QStringList>
#include <QTextStream>

// Runs one admin command; returns the process exit code. in supplies --password-stdin.
int runAdmin(const ServiceSettings &settings, const QStringList &args, QTextStream &out, QTextStream &err,
             QTextStream &in);
QString adminUsage();
