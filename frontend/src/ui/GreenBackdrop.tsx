export function GreenBackdrop() {
  return (
    <div class="green-backdrop" aria-hidden="true">
      <span class="b1" />
      <span class="b2" />
      <span class="b3" />
      <span class="b4" />
      <span class="glow" />
    </div>
  );
}
