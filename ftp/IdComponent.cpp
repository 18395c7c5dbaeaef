#include "IdComponent.h"

namespace corvane::ftp {

void TIdComponent::BeginWork(TWorkMode mode, std::int64_t countMax) {
    if (m_workTarget) {
        m_workTarget->BeginWork(mode, countMax);
        return;
    }
    WorkInfo& work = m_work[mode];
    if (++work.level == 1) {
        work.count = 0;
        work.countMax = countMax;
        if (OnWorkBegin)
            OnWorkBegin(this, mode, countMax);
    }
}

void TIdComponent::DoWork(TWorkMode mode, std::int64_t count) {
    if (m_workTarget) {
        m_workTarget->DoWork(mode, count);
        return;
    }
    WorkInfo& work = m_work[mode];
    if (work.level == 0)
        return;
    work.count += count;
    if (OnWork)
        OnWork(this, mode, work.count);
}

void TIdComponent::EndWork(TWorkMode mode) {
    if (m_workTarget) {
        m_workTarget->EndWork(mode);
        return;
    }
    WorkInfo& work = m_work[mode];
    if (work.level == 0)
        return;
    // Lowered first, so a handler that raises cannot leave the level open.
    if (--work.level == 0 && OnWorkEnd)
        OnWorkEnd(this, mode);
}

void TIdComponent::DoWaiting(int waitedMs) {
    if (m_workTarget) {
        m_workTarget->DoWaiting(waitedMs);
        return;
    }
    if (OnWaiting)
        OnWaiting(this, waitedMs);
    AfterWaiting();
}

void TIdComponent::DoStatus(TIdStatus status, const QString& text) {
    if (OnStatus)
        OnStatus(this, status, text);
}

} // namespace corvane::ftp
