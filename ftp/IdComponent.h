#pragma once
// The base of the client's components: work counting for progress events and status events.

#include "IdGlobal.h"

#include <cstdint>
#include <functional>

namespace corvane::ftp {

class TIdComponent;

using TWorkBeginEvent =
    std::function<void(TIdComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax)>;
using TWorkEvent =
    std::function<void(TIdComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TIdComponent* ASender, TWorkMode AWorkMode)>;
using TIdStatusEvent =
    std::function<void(TIdComponent* ASender, TIdStatus AStatus, const QString& AStatusText)>;
using TNotifyEvent = std::function<void(TIdComponent* ASender)>;
// AWaitedMs: how long the current wait for the network has lasted so far.
using TWaitingEvent = std::function<void(TIdComponent* ASender, int AWaitedMs)>;

class TIdComponent {
public:
    TIdComponent() = default;
    TIdComponent(const TIdComponent&) = delete;
    TIdComponent& operator=(const TIdComponent&) = delete;
    virtual ~TIdComponent() = default;

    // One transfer opens a level; nested levels count into the same totals and events fire
    // only at the outermost one. With a work target every call goes there instead.
    void BeginWork(TWorkMode mode, std::int64_t countMax = 0);
    void DoWork(TWorkMode mode, std::int64_t count);
    void EndWork(TWorkMode mode);

    // Called between the slices of a wait for the network (IdWaitSliceMs); forwarded like the
    // work counts, so that the component the caller listens to hears of the waits of its data
    // connections too. OnWaiting may raise to end the wait.
    void DoWaiting(int waitedMs);

    TIdComponent* WorkTarget() const { return m_workTarget; }
    void SetWorkTarget(TIdComponent* target) { m_workTarget = target; }

    std::int64_t WorkCount(TWorkMode mode) const { return m_work[mode].count; }
    int WorkLevel(TWorkMode mode) const { return m_work[mode].level; }

    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;
    TIdStatusEvent OnStatus;
    // While a call waits for the network, about every IdWaitSliceMs: lets the caller keep a
    // window alive (and ask for an abort) without this library knowing of windows.
    TWaitingEvent OnWaiting;

protected:
    void DoStatus(TIdStatus status, const QString& text);
    // After OnWaiting, at the component that fired it: may raise to end the wait.
    virtual void AfterWaiting() {}

private:
    struct WorkInfo {
        std::int64_t count = 0;
        std::int64_t countMax = 0;
        int level = 0;
    };
    WorkInfo m_work[2];
    TIdComponent* m_workTarget = nullptr;
};

} // namespace corvane::ftp
