// Successful logins a second through the login handler (checks, session written, reply built), on
// SQLite and PostgreSQL, against the bare insert-and-commit floor of the same database in the same run.

#include "servicebench.h"

#include "loginservice.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QCoreApplication>

using namespace servicebench;

namespace {

struct Shop {
    std::unique_ptr<LoginService> login;
    QByteArray payload;
};

// Built once per backend and kept, because the benchmark library may call BM_Logins several times
// while it looks for an iteration count. Returns nullptr when the database is not available.
Shop *shop(int backend) {
    static Shop *shops[2] = {nullptr, nullptr};
    if (shops[backend])
        return shops[backend];
    Database *d = database(backend);
    if (!d)
        return nullptr;
    auto *s = new Shop;
    QString merchant;
    d->admin({"add-merchant", "--name", "shop"}, &merchant);
    d->admin({"add-account", "--merchant", merchant, "--account", "alice", "--password", "pw", "--rights",
              "3331"});
    s->login = std::make_unique<LoginService>(*d->store, "http://127.0.0.1:1");
    const QString p = CrcText(ansi::fromUnicode(QStringLiteral("pw")));
    // The login message is encoded once here, so the timed loop does not pay for the client's side
    // of the work.
    s->payload = (merchant + "-ALICE-" + ShiftEncode(p, p) + "-0000000000").toLatin1();
    shops[backend] = s;
    return s;
}

void BM_Logins(benchmark::State &state) {
    const int backend = int(state.range(0));
    Shop *s = shop(backend);
    if (!s) {
        state.SkipWithError("database not available");
        return;
    }
    state.SetLabel(backendName(backend));
    quint16 port = 1000;
    // Every request carries the same payload but the next source port, starting at 1001; the
    // quint16 wraps to 0 after 65535. Anything but a type 1 reply of at least 8 bytes ends the run
    // with an error, so refused logins never enter the rate.
    for (auto _ : state) {
        const auto reply = s->login->login(request(s->payload, ++port));
        if (!reply || reply->type != 1 || reply->payload.size() < 8) {
            state.SkipWithError("login refused");
            break;
        }
    }
    // kIsRate divides the count by the elapsed time, which is wall-clock time because of
    // UseRealTime.
    state.counters["per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Logins)
    ->Arg(kSqlite)
    ->Arg(kPostgres)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0);

// Uses the same Database object as BM_Logins, so both figures come from one store and one
// connection.
void BM_LoginFloor(benchmark::State &state) {
    Database *d = database(int(state.range(0)));
    if (!d) {
        state.SkipWithError("database not available");
        return;
    }
    state.SetLabel(backendName(int(state.range(0))));
    floor(state, *d);
}
BENCHMARK(BM_LoginFloor)
    ->Arg(kSqlite)
    ->Arg(kPostgres)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
