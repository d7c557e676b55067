/** An account's face with its hat layer, cut from the skin texture. */
export function AccountHead({ skin, size }: { skin: string | null; size: number }) {
  const box = { width: `${size}px`, height: `${size}px` };
  if (!skin) return <span class="account-head empty" style={box} aria-hidden="true" />;
  const layer = (left: number) => ({
    backgroundImage: `url(${JSON.stringify(skin)})`,
    backgroundSize: `${size * 8}px auto`,
    backgroundPosition: `${-left * size}px ${-size}px`,
  });
  return (
    <span class="account-head" style={box} aria-hidden="true">
      <span class="pixelated" style={layer(1)} />
      <span class="pixelated" style={layer(5)} />
    </span>
  );
}
