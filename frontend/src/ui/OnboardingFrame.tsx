import { Check } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { GreenBackdrop } from './GreenBackdrop';

function Stepper({ step, steps }: { step: number; steps: readonly string[] }) {
  return (
    <ol class="stepper" aria-label="Étapes">
      {steps.map((label, i) => {
        const state = i < step ? 'done' : i === step ? 'current' : 'todo';
        return (
          <li key={label} class="step" data-state={state} aria-current={i === step ? 'step' : undefined}>
            {i > 0 && <span class="step-connector" data-done={i - 1 < step ? 'true' : 'false'} aria-hidden="true" />}
            <span class="step-badge">{state === 'done' ? <Check size={14} strokeWidth={3} /> : i + 1}</span>
            <span class="step-label">{label}</span>
          </li>
        );
      })}
    </ol>
  );
}

interface OnboardingFrameProps {
  step?: number;
  steps: readonly string[];
  children: ComponentChildren;
  footer: ComponentChildren;
}

export function OnboardingFrame({ step, steps, children, footer }: OnboardingFrameProps) {
  return (
    <div class="onboarding-area">
      <GreenBackdrop />
      <section class="onboarding-card mc-frame">
        {step !== undefined && <Stepper step={step} steps={steps} />}
        <div class="onboarding-content">{children}</div>
        <footer class="onboarding-footer">{footer}</footer>
      </section>
    </div>
  );
}
